// Tables: rows, cells and the caption.
#include "DocModel.h"
#include "HtmlParser.h"

namespace {

// Where the body of a cell or caption ends.
const TSymbolSet TableStopSet = SymbolSet({enTable, tgTd, enTd, tgTr, tgTh, enTh, tgCaption, enCaption});

std::string AttributeWord(const TAttributeList& attrs, THtmlSymbol which, bool& found)
{
    TAttribute* a = nullptr;
    found = attrs.Find(which, a);
    return found ? LowerCase(a->Text.substr(0, 9)) : std::string();
}

} // namespace

// What one ParseTable call builds; each object is owned here until it joins
// the next larger one.
struct THtmlParser::TTableBuild {
    std::unique_ptr<ThtmlTable> Table;
    std::unique_ptr<TCellList> Row;
    std::unique_ptr<TCellObj> CellObj; // the open cell
    // The open row joins the table, a new one is opened.
    void NextRow()
    {
        auto next = std::make_unique<TCellList>();
        Table->TableRows.Add(Row.get());
        Row.release();
        Row = std::move(next);
    }
};

TParaAlign THtmlParser::ReadCellAlign() const
{
    bool found = false;
    return ParaAlignOf(AttributeWord(*AttributeList, atAlign, found), paNone);
}

TVertAlign THtmlParser::ReadCellVAlign(TVertAlign defaultAlign) const
{
    bool found = false;
    const std::string v = AttributeWord(*AttributeList, atValign, found);
    if (v == "top")
        return vaTop;
    if (v == "middle")
        return vaMiddle;
    if (v == "bottom")
        return vaBottom;
    return defaultAlign;
}

void THtmlParser::FinishCell(TTableBuild& build)
{
    if (!CurrentCell)
        return;
    CloseBlock();
    if (build.CellObj) {
        build.Row->Add(build.CellObj.get());
        build.CellObj.release();
    }
    CurrentCell = nullptr;
}

void THtmlParser::ParseTable()
{
    if (NestingDepth >= MaxNesting) {
        // Its rows and cells become the enclosing table's.
        ReadToken();
        return;
    }
    const TNestingLevel nesting(*this);
    CloseBlock();
    TCell* const outerCell = CurrentCell;
    const TParaAlign savedAlign = ParaAlign;
    TParserShared& shared = Shared();
    const TFontStyles savedStyle = shared.InlineStyle;
    TTableBuild build;
    build.Table = std::make_unique<ThtmlTable>(Document, *AttributeList, ParaAlign);
    build.Row = std::make_unique<TCellList>();
    // The last row and the table join the enclosing cell, also after an
    // error, so that nothing read so far is lost.
    auto finish = [&] {
        build.NextRow();
        CurrentCell = outerCell;
        CurrentCell->AppendSection(build.Table.release());
        shared.InlineStyle = savedStyle;
        ParaAlign = savedAlign;
    };
    CurrentCell = nullptr;
    try {
        bool firstRow = true;
        TParaAlign rowAlign = paNone;
        TVertAlign rowVAlign = vaMiddle;
        ReadToken();
        while (Symbol != enTable && Symbol != syEof) {
            switch (Symbol) {
            case tgTd:
            case tgTh: {
                firstRow = false;
                FinishCell(build);
                const bool header = Symbol == tgTh;
                ParaAlign = rowAlign != paNone ? rowAlign : (header ? paCenter : paLeft);
                shared.InlineStyle = header ? TFontStyles(shared.InlineStyle | fsBold)
                                            : TFontStyles(shared.InlineStyle & ~fsBold);
                if (const TParaAlign align = ReadCellAlign(); align != paNone)
                    ParaAlign = align;
                build.CellObj = std::make_unique<TCellObj>(Document, ReadCellVAlign(rowVAlign),
                                                           AttributeList.get());
                CurrentCell = build.CellObj->Body;
                ReadToken();
                ParseBody(TableStopSet);
                break;
            }
            case tgCaption: {
                FinishCell(build);
                bool found = false;
                const std::string align = AttributeWord(*AttributeList, atAlign, found);
                if (found)
                    build.Table->CaptionOnTop = align != "bottom";
                CurrentCell = build.Table->CaptionCell->Body;
                ParaAlign = paCenter;
                ReadToken();
                ParseBody(TableStopSet);
                CloseBlock();
                CurrentCell = nullptr;
                if (Symbol == enCaption)
                    ReadToken();
                break;
            }
            case tgTr:
                if (firstRow) {
                    firstRow = false;
                } else {
                    FinishCell(build);
                    build.NextRow();
                }
                rowAlign = ReadCellAlign();
                rowVAlign = ReadCellVAlign(vaMiddle);
                ReadToken();
                break;
            case enTd:
            case enTh:
                FinishCell(build);
                ReadToken();
                break;
            case syText: {
                // Text outside the cells goes ahead of the table.
                TCell* const kept = CurrentCell;
                CurrentCell = outerCell;
                ParseBody(TableStopSet);
                CloseBlock();
                CurrentCell = kept;
                break;
            }
            default:
                ReadToken();
                break;
            }
        }
        FinishCell(build);
    } catch (...) {
        // The open block to the cell it belongs to (a cell, the caption or
        // the enclosing cell), the open cell to its row.
        if (CurrentCell)
            CloseBlock();
        if (build.CellObj) {
            build.Row->Add(build.CellObj.get());
            build.CellObj.release();
        }
        finish();
        throw;
    }
    finish();
    ReadToken();
}
