#pragma once

// The course content files: the outline (indices.dat) and the page list (paginas.txt), their
// readers, the loaders of the navigator, and the outline's item model.
#include "coursefiles.h"
#include "coursetext.h"
#include "outline.h"
#include "outlinemodel.h"
#include "outlinestore.h"
#include "pagelist.h"
#include "posixfile.h"
