#pragma once

// The RTF control words the reader knows, and what each one is to it.

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace tavenor::rtf::detail {

enum class Kw : std::uint8_t {
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    // destinations
    FontTable, ColorTable, Skip,
    // text
    Par, Line, Tab, Cell, Row, Char,
    // character formatting
    Plain, F, Fs, Cf, B, I, Ul, UlNone, Strike, Hidden, Dbch, OtherScript, Af, Afs,
    // paragraph formatting
    Pard, Ql, Qr, Qc, Qj,
    // font table
    FCharset, Fprq, Cpg, FNil, FRoman, FSwiss, FModern, FScript, FDecor,
    // colour table
    Red, Green, Blue,
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0; // for Kw::Char
};

// Every known control word; a word not in the table is ignored (and a group that starts with
// \* and an unknown word is skipped).
const std::unordered_map<std::string_view, KwInfo> &keywords();

} // namespace tavenor::rtf::detail
