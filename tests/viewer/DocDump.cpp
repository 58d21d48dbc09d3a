/*
 * Turns a parsed document into indented lines of text, so a test can compare a whole parse result
 * with one string. AddBlocks walks the blocks of a cell and hands tables to AddTable, which calls
 * AddBlocks again for the caption and cell bodies with a deeper indent. Other blocks go through
 * BlockLine, which asks TextOf for the runs. DocDump starts the walk with the document itself as
 * the outermost cell, then appends forms, maps and, on request, anchors. No state is kept between
 * calls, and the document is taken by const reference throughout.
 */
#include "DocDump.h"

#include <typeinfo>

#include "DocModel.h"

// Writes all eight digits, then strips leading zeros while more than six are left: 0x000000FF
// gives "0000FF" and 0x01FFFFFF gives "1FFFFFF".
std::string HexColor(int32_t color)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The cast to unsigned makes the shift bring in zeros, so a negative value such as -1 comes
    // out as "FFFFFFFF".
    for (int shift = 28; shift >= 0; shift -= 4)
        out += hex[(uint32_t(color) >> shift) & 15];
    while (out.size() > 6 && out[0] == '0')
        out.erase(0, 1);
    return out;
}

namespace {

// A named code by its stored value.
template <class TCode>
std::string CodeText(TCode code)
{
    return std::to_string(int(code));
}

// Builds the bracketed head of a run from its font, script and link. The suffixes come in a fixed
// order, since expected strings are compared character by character: a bold italic subscript of
// size 12 gives "[12BI sub]".
std::string RunHead(const TSectionList& doc, const TFontObj& run)
{
    const TMyFont& f = *run.Font;
    std::string out = "[" + std::to_string(f.NominalSize);
    if (f.Style() & fsBold)
        out += 'B';
    if (f.Style() & fsItalic)
        out += 'I';
    if (f.Style() & fsUnderline)
        out += 'U';
    if (f.FixedPitch)
        out += 'F';
    if (run.ScriptKind == ssSub)
        out += " sub";
    else if (run.ScriptKind == ssSup)
        out += " sup";
    // The default to compare with depends on the pitch, so a fixed-pitch run in the document's
    // preformatted face shows no face name.
    if (f.Name() != (f.FixedPitch ? doc.PreFontName : doc.FontName))
        out += " '" + f.Name() + "'";
    if (f.Color() != doc.FontColor)
        out += " #" + HexColor(f.Color());
    // LinkDest is dereferenced without a test, so a run must have one even outside a link; empty
    // strings there mean that nothing is shown.
    if (!run.LinkDest->Href.empty())
        out += " ->" + run.LinkDest->Href;
    if (!run.LinkDest->TargetName.empty())
        out += " @" + run.LinkDest->TargetName;
    return out + "]";
}

std::string EscapedChar(char ch)
{
    static const char hex[] = "0123456789ABCDEF";
    // Where char is signed, a byte such as 0xE9 would be negative, fail the range test wrongly for
    // the index below and reach before the start of hex. As unsigned it gives "\xE9".
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, as \x5C, so that literal text looking like an escape can't be
    // taken for one.
    if (c >= 32 && c < 127 && c != '\\')
        return std::string(1, ch);
    std::string out = "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
    return out;
}

// Each run that holds characters (and the first run of an empty block)
// with its text.
std::string TextOf(const TSectionList& doc, const TSection& s)
{
    std::string out;
    const TFontList& runs = *s.FontRuns;
    for (int r = 0; r < runs.Count(); ++r) {
        const int32_t start = runs.Run(r)->StartPos;
        // A run stores just its start; it ends where the next one begins, or at CharCount for the
        // last. Starts 0, 3, 3 with CharCount 5 give 0-3, an empty run that is skipped, and 3-5.
        const int32_t end = r + 1 < runs.Count() ? runs.Run(r + 1)->StartPos : s.CharCount;
        // The first run passes even when empty, so a block without text still shows its font, as
        // in [12]"".
        if (end <= start && r > 0)
            continue;
        out += RunHead(doc, *runs.Run(r)) + '"';
        for (int32_t pos = start; pos < end; ++pos) {
            const char c = s.TextBuffer[pos];
            // The marker character alone isn't enough: without an object at that position it is
            // printed as an ordinary character.
            if (c == ImageMarker && s.ImageAt(pos))
                out += "{img}";
            else if (c == ControlMarker && s.ControlAt(pos))
                out += "{ctl}";
            else
                out += EscapedChar(c);
        }
        out += '"';
    }
    return out;
}

// Finds the class of a block by trying casts, the derived classes before TSection. With TSection
// first, preformatted text and list items would be printed as "S" lines.
std::string BlockLine(const TSectionList& doc, const TSectionBase& b)
{
    if (const auto* pre = dynamic_cast<const TPreFormated*>(&b))
        return "pre" + std::to_string(pre->ListLevel) + ": " + TextOf(doc, *pre);
    if (const auto* li = dynamic_cast<const TUListItem*>(&b)) {
        std::string out;
        // Holds the ItemKind that goes with the class found below, so that the line mentions
        // ItemKind just when the two disagree.
        TItemKind kind = ikUnordered;
        if (dynamic_cast<const TOListItem*>(li)) {
            out = "ol" + std::to_string(li->ListLevel) + " #" + std::to_string(li->ItemNumber);
            kind = ikOrdered;
        } else if (dynamic_cast<const TDListItem*>(li)) {
            out = "dl" + std::to_string(li->ListLevel);
            kind = ikDefinition;
        } else {
            out = "ul" + std::to_string(li->ListLevel) + (li->Plain ? " plain" : "");
        }
        if (li->ItemKind != kind)
            out += " kind" + CodeText(li->ItemKind);
        if (li->Alignment != paLeft)
            out += " a" + CodeText(li->Alignment);
        return out + ": " + TextOf(doc, *li);
    }
    if (const auto* s = dynamic_cast<const TSection*>(&b)) {
        std::string out = "S" + std::to_string(s->ListLevel) + " a" + CodeText(s->Alignment);
        if (s->BreakClear != bcNone)
            out += " clear" + CodeText(s->BreakClear);
        if (s->ItemKind != ikPlain)
            out += " kind" + CodeText(s->ItemKind) + " #" + std::to_string(s->ItemNumber);
        return out + ": " + TextOf(doc, *s);
    }
    if (dynamic_cast<const TParagraphSpace*>(&b))
        return "para";
    if (const auto* h = dynamic_cast<const THeadingSpace*>(&b))
        return "hspace" + std::to_string(h->Level);
    if (const auto* hr = dynamic_cast<const THorzLine*>(&b))
        return "hr " + std::to_string(hr->Thickness) + " " + std::to_string(hr->RuleWidth) +
            (hr->WidthIsPercent ? "%" : "");
    if (dynamic_cast<const TPage*>(&b))
        return "page";
    // An unknown block still leaves a line, so it shows up as a difference in the test. The name
    // is that of the dynamic type, and its spelling depends on the compiler.
    return std::string("? ") + typeid(b).name();
}

// Declared ahead because AddTable and AddBlocks call each other for nested tables.
void AddBlocks(const TSectionList& doc, const TCell& cell, const std::string& indent, std::string& out);

std::string WidthText(int16_t value, bool percent)
{
    return std::to_string(value) + (percent ? "%" : "");
}

// A table, its caption and its rows, each body indented under its cell.
void AddTable(const TSectionList& doc, const ThtmlTable& t, const std::string& indent, std::string& out)
{
    out += indent + "table" + (t.HasBorder ? " border" : "") + " a" + CodeText(t.Alignment) + " sp" +
        std::to_string(t.Spacing) + " in" + std::to_string(t.Inset);
    // A zero width is left out unless it is a percentage, which prints as " w0%".
    if (t.WidthValue != 0 || t.WidthIsPercent)
        out += " w" + WidthText(t.WidthValue, t.WidthIsPercent);
    if (t.HasBackground)
        out += " #" + HexColor(t.Background);
    if (t.HasBorderColor)
        out += " bordercolor #" + HexColor(t.BorderColor);
    out += "\n";
    // Rows and the caption sit two spaces in from the table, cells four, and the blocks of a cell
    // six.
    const std::string inner = indent + "  ";
    if (t.CaptionCell->Body->Count() > 0) {
        out += inner + (t.CaptionOnTop ? "caption" : "caption bottom") + "\n";
        AddBlocks(doc, *t.CaptionCell->Body, inner + "  ", out);
    }
    for (int r = 0; r < t.TableRows.Count(); ++r) {
        const TCellList* row = t.Row(r);
        out += inner + "row\n";
        for (int i = 0; i < row->Count(); ++i) {
            const TCellObj* c = row->Cell(i);
            // A placeholder prints its row count and skips the rest, so its Body isn't read, yet
            // it keeps its place in the row.
            if (c->IsPlaceholder()) {
                out += inner + "  placeholder r" + std::to_string(c->SpannedRows) + "\n";
                continue;
            }
            out += inner + "  cell";
            if (c->SpannedColumns != 1 || c->SpannedRows != 1)
                out += " span " + std::to_string(c->SpannedColumns) + "x" + std::to_string(c->SpannedRows);
            if (c->WidthValue != 0 || c->WidthIsPercent)
                out += " w" + WidthText(c->WidthValue, c->WidthIsPercent);
            out += " v" + std::to_string(c->VertAlign);
            if (c->HasBackground)
                out += " #" + HexColor(c->Background);
            out += "\n";
            AddBlocks(doc, *c->Body, inner + "    ", out);
        }
    }
}

// Tables are picked out here rather than in BlockLine because they take several lines and need the
// indent for their own content.
void AddBlocks(const TSectionList& doc, const TCell& cell, const std::string& indent, std::string& out)
{
    for (int i = 0; i < cell.Count(); ++i) {
        if (const auto* t = dynamic_cast<const ThtmlTable*>(cell.Block(i)))
            AddTable(doc, *t, indent, out);
        else
            out += indent + BlockLine(doc, *cell.Block(i)) + "\n";
    }
}

std::string Quoted(const std::string& s)
{
    return '"' + Escaped(s) + '"';
}

std::string ControlLine(const TFormControlObj& c)
{
    const std::string pair = " " + Quoted(c.Name) + "=" + Quoted(c.Value);
    if (dynamic_cast<const THiddenFormControlObj*>(&c))
        return "hidden" + pair;
    // A MaxLength of 0 counts as no limit and is left out.
    if (const auto* e = dynamic_cast<const TEditFormControlObj*>(&c))
        return "edit" + pair + " size" + std::to_string(e->CharWidth) +
            (e->MaxLength ? " max" + std::to_string(e->MaxLength) : "") + (e->Password ? " password" : "");
    if (const auto* b = dynamic_cast<const TButtonFormControlObj*>(&c))
        return (b->IsReset ? "reset" : "submit") + pair;
    if (const auto* r = dynamic_cast<const TRadioButtonFormControlObj*>(&c))
        return "radio" + pair + (r->InitChecked ? " checked" : "");
    if (const auto* k = dynamic_cast<const TCheckBoxFormControlObj*>(&c))
        return "checkbox" + pair + (k->InitChecked ? " checked" : "");
    if (const auto* l = dynamic_cast<const TListBoxFormControlObj*>(&c)) {
        // A combo box is also a list box, so one branch serves both; the second cast tells them
        // apart and leaves rows and "multiple" to the plain list.
        std::string out = dynamic_cast<const TComboFormControlObj*>(l) ? "combo " : "list ";
        out += Quoted(c.Name);
        if (!dynamic_cast<const TComboFormControlObj*>(l))
            out += " rows" + std::to_string(l->Rows) + (l->Multiple ? " multiple" : "");
        out += ":";
        // Options holds the texts, and Option(i) the value and selection under the same index. A
        // selected "b" with value "x" gives "b"="x"*.
        for (int i = 0; i < l->Options.Count(); ++i) {
            out += " " + Quoted(l->Options[i]);
            if (!l->Option(i)->Value.empty())
                out += "=" + Quoted(l->Option(i)->Value);
            if (l->Option(i)->Selected)
                out += "*";
        }
        return out;
    }
    if (const auto* m = dynamic_cast<const TTextAreaFormControlObj*>(&c)) {
        std::string out = "memo " + Quoted(c.Name) + " " + std::to_string(m->Rows) + "x" +
            std::to_string(m->Cols) + ":";
        for (int i = 0; i < m->InitialText.Count(); ++i)
            out += " " + Quoted(m->InitialText[i]);
        return out;
    }
    return std::string("? ") + typeid(c).name();
}

} // namespace

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += EscapedChar(c);
    return out;
}

std::string DocDump(const TSectionList& doc, const TStringList* anchors)
{
    std::string out;
    // The document is passed twice: as the source of the default fonts and colour, and as the cell
    // whose blocks are walked.
    AddBlocks(doc, doc, "", out);
    for (int f = 0; f < doc.Forms.Count(); ++f) {
        const ThtmlForm& form = *doc.Form(f);
        out += "form " + Quoted(form.Method) + " " + Quoted(form.Action) + "\n";
        for (int c = 0; c < form.Controls.Count(); ++c)
            out += "  " + ControlLine(*form.Control(c)) + "\n";
    }
    for (int m = 0; m < doc.ImageMaps.Count(); ++m) {
        const auto* map = doc.ImageMaps.At<TMapItem>(m);
        out += "map " + Quoted(map->Name) + " " + std::to_string(map->AreaCount()) + "\n";
    }
    if (anchors) {
        for (int i = 0; i < anchors->Count(); ++i) {
            // The anchor's object is compared by address and isn't dereferenced.
            const void* obj = anchors->Objects(i);
            std::string where = "none";
            if (obj) {
                where = "-1";
                // Just the top-level blocks are searched, so an anchor whose block lies inside a
                // table cell shows -1.
                for (int j = 0; j < doc.Count(); ++j)
                    if (static_cast<const TSectionBase*>(doc.Block(j)) == obj)
                        where = std::to_string(j);
            }
            out += "#" + anchors->Strings(i) + " -> " + where + "\n";
        }
    }
    return out;
}
