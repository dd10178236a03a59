/*
 * Maps the spelling of an RTF control word to the action the parser takes for it. Parser::word()
 * looks up the letters it has read, without the backslash and the number, and switches on the kw
 * it finds. Several spellings share one Kw where the reader treats them alike, so the layout they
 * differ in is dropped: a page or section break becomes a paragraph end. A word that is absent
 * changes nothing and the text of its group is still read, while Kw::Skip drops the rest of the
 * group.
 */
#include "rtfkeywords.h"

namespace tavenor::rtf::detail {

// The keys are views of string literals, which last as long as the program; a key taken from a
// temporary string would dangle. Lookup is exact and case-sensitive, so mmathPr matches with its
// capital P and in no other spelling.
const std::unordered_map<std::string_view, KwInfo> &keywords()
{
    // Built once, on the first call, even when several threads make it together; it is const from
    // then on, so parsers can share it.
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        // An entry without a second value has ch 0, which is read for Kw::Char alone. Cells become
        // tabs and rows paragraph ends, so a\cell b\cell\row reads as a, tab, b, tab and a
        // paragraph mark. The emplace calls below leave an existing key as it is: a word listed
        // here as well as in one of the loops would keep the meaning given here.
        std::unordered_map<std::string_view, KwInfo> t{
            {"ansi", {Kw::Ansi}}, {"mac", {Kw::Mac}}, {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}},
            {"ansicpg", {Kw::AnsiCpg}}, {"deff", {Kw::Deff}}, {"uc", {Kw::Uc}}, {"u", {Kw::U}},
            {"bin", {Kw::Bin}},
            {"fonttbl", {Kw::FontTable}}, {"colortbl", {Kw::ColorTable}},
            {"par", {Kw::Par}}, {"page", {Kw::Par}}, {"sect", {Kw::Par}},
            {"column", {Kw::Par}}, {"line", {Kw::Line}}, {"tab", {Kw::Tab}},
            {"cell", {Kw::Cell}}, {"nestcell", {Kw::Cell}}, {"row", {Kw::Row}},
            {"nestrow", {Kw::Row}},
            {"emdash", {Kw::Char, 0x2014}}, {"endash", {Kw::Char, 0x2013}},
            {"emspace", {Kw::Char, 0x2003}}, {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}}, {"bullet", {Kw::Char, 0x2022}},
            {"lquote", {Kw::Char, 0x2018}}, {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}}, {"rdblquote", {Kw::Char, 0x201D}},
            {"zwj", {Kw::Char, 0x200D}}, {"zwnj", {Kw::Char, 0x200C}},
            {"ltrmark", {Kw::Char, 0x200E}}, {"rtlmark", {Kw::Char, 0x200F}},
            {"dbch", {Kw::Dbch}}, {"loch", {Kw::OtherScript}}, {"hich", {Kw::OtherScript}},
            {"ltrch", {Kw::OtherScript}}, {"rtlch", {Kw::OtherScript}}, {"af", {Kw::Af}},
            {"afs", {Kw::Afs}},
            {"plain", {Kw::Plain}}, {"f", {Kw::F}}, {"fs", {Kw::Fs}}, {"cf", {Kw::Cf}},
            {"b", {Kw::B}}, {"i", {Kw::I}}, {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}}, {"v", {Kw::Hidden}},
            {"pard", {Kw::Pard}}, {"ql", {Kw::Ql}}, {"qr", {Kw::Qr}}, {"qc", {Kw::Qc}},
            {"qj", {Kw::Qj}}, {"qd", {Kw::Qj}},
            {"fcharset", {Kw::FCharset}}, {"fprq", {Kw::Fprq}}, {"cpg", {Kw::Cpg}},
            {"fnil", {Kw::FNil}}, {"froman", {Kw::FRoman}}, {"fswiss", {Kw::FSwiss}},
            {"fmodern", {Kw::FModern}}, {"fscript", {Kw::FScript}}, {"fdecor", {Kw::FDecor}},
            {"ftech", {Kw::FNil}}, {"fbidi", {Kw::FNil}},
            {"red", {Kw::Red}}, {"green", {Kw::Green}}, {"blue", {Kw::Blue}},
        };
        // Every underline kind is underline; \ulc (its colour) is not among them.
        for (const char *w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                              "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                              "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(w, KwInfo{Kw::Ul});
        // Destinations whose content is not document text.
        for (const char *w : {"stylesheet", "info", "pict", "object", "objdata", "objclass",
                              "objname", "result", "header", "headerl", "headerr", "headerf",
                              "footer", "footerl", "footerr", "footerf", "footnote",
                              "annotation", "atnid", "atnauthor", "atndate", "atnref",
                              "atrfstart", "atrfend", "listtable", "listoverridetable",
                              "revtbl", "rsidtbl", "generator", "filetbl", "template", "xe",
                              "tc", "txe", "fldinst", "datafield", "formfield", "shp",
                              "shpinst", "shptxt", "shprslt", "nonshppict", "shppict", "sp",
                              "sn", "sv", "do", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
                              "aftnsepc", "aftncn", "pn", "pntxta", "pntxtb", "bkmkstart",
                              "bkmkend", "xmlnstbl", "latentstyles", "themedata",
                              "colorschememapping", "datastore", "userprops", "docvar",
                              "private", "fchars", "lchars", "pgdsctbl", "comment", "title",
                              "subject", "author", "operator", "keywords", "doccomm",
                              "company", "category", "manager", "hlinkbase", "buptim",
                              "creatim", "revtim", "printim", "picprop", "blipuid",
                              "wgrffmtfilter", "passwordhash", "protusertbl", "falt",
                              "panose", "fname", "mmathPr", "listpicture", "nesttableprops",
                              "nonesttables", "background"})
            t.emplace(w, KwInfo{Kw::Skip});
        return t;
    }();
    return table;
}

} // namespace tavenor::rtf::detail
