#pragma once

// What a course folder holds: the outline (indices.dat) and the page list (paginas.txt), their
// readers and stores, the course text decoding, the file access they use, and the page address
// resolver.
#include "coursefiles.h"
#include "coursetext.h"
#include "outline.h"
#include "courseaddress.h"
#include "outlinestore.h"
#include "pagelist.h"
#include "posixfile.h"
