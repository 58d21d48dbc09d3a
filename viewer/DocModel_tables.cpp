// Tables: cells, rows and the table block; the grid of spans, column widths
// and row heights.
#include <algorithm>
#include <map>

#include "DocModel.h"
#include "HtmlParser.h"

namespace {

// Row heights are summed in 64 bits, so a table too tall for 32 bits ends up at the limit of the
// type here instead of wrapping round to a negative height.
int32_t Sat32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A WIDTH value: a percentage is kept only from 1 to 100, but marks the
// value as a percentage in any case.
void ReadWidth(const TAttribute& a, int16_t& value, bool& isPercent)
{
    if (a.Text.find('%') != std::string::npos) {
        if (a.Value > 0 && a.Value <= 100)
            value = static_cast<int16_t>(a.Value);
        isPercent = true;
    } else {
        // A plain number replaces whatever was read before, held to the 16-bit range, and leaves
        // the percentage mark as it was.
        value = Sat16(a.Value);
    }
}

// WIDTH and BGCOLOR, which a table and its cells read alike; other
// attributes leave Box as it is.
template <class TBox>
void ReadWidthOrBackground(const TAttribute& a, TBox& box)
{
    if (a.Which == atWidth)
        ReadWidth(a, box.WidthValue, box.WidthIsPercent);
    else if (a.Which == atBgcolor)
        box.HasBackground = ColorFromString(a.Text, box.Background);
}

// Row heights that take additions over ranges of rows and answer sums over
// ranges, both in logarithmic time: the row passes of spanning cells stay
// cheap however many rows a span covers.
class TRowSums {
public:
    // Slot 0 of both trees stays unused, because the index steps below work on the lowest set bit
    // and need indices from 1. Hence the one extra element.
    explicit TRowSums(const std::vector<int64_t>& heights)
        : FAdd(heights.size() + 1), FMul(heights.size() + 1)
    {
        for (std::size_t i = 0; i < heights.size(); ++i)
            Add(int(i), int(i), heights[i]);
    }
    // Adds V to the rows First to Last.
    void Add(int first, int last, int64_t v)
    {
        // Each update leaves a slope and an offset that hold for all rows after its start. Adding
        // 5 to rows 2 to 4 stores slope 5 and offset 10 at row 2, then -5 and -25 at row 5. The
        // sum before row 4 is 5 * 4 - 10 = 10, for rows 2 and 3. Before row 7 the slope is 0 and
        // the offset -15, which gives 15.
        Update(first, v, v * first);
        Update(last + 1, -v, -v * (last + 1));
    }
    int64_t Sum(int first, int last) const { return Prefix(last + 1) - Prefix(first); }

private:
    void Update(int i, int64_t mul, int64_t add)
    {
        // Adding the lowest set bit climbs to the next tree node that covers this row. An update
        // that starts just past the last row falls outside the loop at once, which is harmless as
        // no prefix reaches that far.
        for (std::size_t k = std::size_t(i) + 1; k < FAdd.size(); k += k & (~k + 1)) {
            FMul[k] += mul;
            FAdd[k] += add;
        }
    }
    // The sum of the rows before N.
    int64_t Prefix(int n) const
    {
        int64_t mul = 0, add = 0;
        // Removing the lowest set bit moves to the block of rows just before this one, so the
        // visited nodes cover rows 0 to N-1 exactly once. For N = 0 the loop does not run and the
        // sum is 0.
        for (std::size_t k = std::size_t(n); k > 0; k -= k & (~k + 1)) {
            mul += FMul[k];
            add += FAdd[k];
        }
        return mul * n - add;
    }

    std::vector<int64_t> FAdd;
    std::vector<int64_t> FMul;
};

} // namespace

// ---- TCellObj --------------------------------------------------------------------

TCellObj::TCellObj(TSectionList* doc, TVertAlign vertAlign, const TAttributeList* attributes)
    : VertAlign(vertAlign), FOwnBody(std::make_unique<TCell>(doc))
{
    Body = FOwnBody.get();
    if (!attributes)
        return;
    // Spans of 1 or less, as from COLSPAN=0, leave the default in place, and larger ones are held
    // to 16 bits. The limits on rows and columns are applied later, in ThtmlTable::ExpandSpans,
    // when the whole grid is known.
    for (int i = 0; i < attributes->Count(); ++i) {
        const TAttribute& a = *attributes->Item(i);
        switch (a.Which) {
        case atColspan:
            if (a.Value > 1)
                SpannedColumns = Sat16(a.Value);
            break;
        case atRowspan:
            if (a.Value > 1)
                SpannedRows = Sat16(a.Value);
            break;
        default:
            ReadWidthOrBackground(a, *this);
            break;
        }
    }
}

// A placeholder fills a grid slot that a spanning cell covers. It borrows the table's empty body
// instead of owning one, and its PlaceholderSpan column count sets it apart from a real cell.
TCellObj::TCellObj(TCell* empty, int16_t spannedRows)
    : SpannedColumns(PlaceholderSpan), SpannedRows(spannedRows), Body(empty)
{
}

// Body starts out as the borrowed empty body and is switched to a deep copy only when the source
// owns its content. The cached layout height and width range are not taken over, since they belong
// to the source's document and its layout stamps.
TCellObj::TCellObj(TSectionList* doc, const TCellObj& source, TCell* empty)
    : TObject(), SpannedColumns(source.SpannedColumns), SpannedRows(source.SpannedRows),
      CellWidth(source.CellWidth), CellHeight(source.CellHeight), ContentHeight(source.ContentHeight),
      ContentOffset(source.ContentOffset), VertAlign(source.VertAlign), WidthValue(source.WidthValue),
      WidthIsPercent(source.WidthIsPercent), Body(empty)
{
    if (source.OwnsBody()) {
        FOwnBody = std::make_unique<TCell>(doc, *source.Body);
        Body = FOwnBody.get();
    }
}

TCellObj::~TCellObj() = default;

void TCellObj::RefreshFonts()
{
    // Placeholders share one borrowed body, so only real cells have fonts of their own to refresh.
    if (OwnsBody())
        Body->RefreshFonts();
}

// Lays out the body at the given width and returns its height. A measuring call may be answered
// from the height kept for the same layout stamp and width, and then the cursor does not move, so
// measuring callers pass a scratch cursor. A final call must always run, because it is the one
// that puts the content at its real Y.
int32_t TCellObj::LayoutBody(TCanvas& canvas, int32_t y, int32_t width, int32_t& cursor, bool measure)
{
    // A stamp of 0, as for a body without a document, turns the cache off. Otherwise a new stamp
    // makes heights kept from an earlier layout stale without having to clear them.
    const uint32_t stamp = Body->Document ? Body->Document->CurrentLayout() : 0;
    if (measure && stamp != 0 && FLaidOutIn == stamp && FLaidOutWidth == width)
        return FLaidOutHeight;
    // Counts the measuring layouts open in the document while this one runs.
    struct TMeasuring {
        TSectionList* Doc;
        TMeasuring(TSectionList* doc) : Doc(doc)
        {
            if (Doc)
                ++Doc->MeasureDepth;
        }
        ~TMeasuring()
        {
            if (Doc)
                --Doc->MeasureDepth;
        }
    };
    // ThtmlTable::Layout reads this depth to skip placing the cells of nested tables while an
    // outer cell is only being measured. The count is undone in a destructor, so it stays balanced
    // when a nested table throws, for example over its column limit. A null document leaves it
    // alone.
    const TMeasuring measuring(measure ? Body->Document : nullptr);
    int32_t maxWidth = 0;
    const int32_t height = Body->Layout(canvas, y, width, maxWidth, cursor);
    FLaidOutIn = stamp;
    FLaidOutWidth = width;
    FLaidOutHeight = height;
    return height;
}

// The range does not depend on the width on offer, so one computation per layout stamp is enough.
// A nested table is asked for it by both WidthRange and Layout of the table around it, and without
// the cache that work would multiply with each level of nesting.
void TCellObj::BodyWidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    const uint32_t stamp = Body->Document ? Body->Document->CurrentLayout() : 0;
    if (stamp == 0 || FRangeIn != stamp) {
        Body->WidthRange(canvas, FRangeMin, FRangeMax);
        FRangeIn = stamp;
    }
    minWidth = FRangeMin;
    maxWidth = FRangeMax;
}

// ---- TCellList -------------------------------------------------------------------

TCellList::~TCellList()
{
    // Slots without a body of their own hold placeholders, which belong to the table and are
    // shared by many slots. They are taken out before the list frees its items, or the same object
    // would be freed more than once.
    for (int i = 0; i < Count(); ++i)
        if (!Cell(i)->OwnsBody())
            SetItems(i, nullptr);
}

void TCellList::RefreshFonts()
{
    for (int i = 0; i < Count(); ++i)
        Cell(i)->RefreshFonts();
}

// Sets the width of every real cell in the row, but lays out only those whose row span equals the
// given one. Returns the tallest content among them, without padding, or 0 when the row has no
// such cell. RowHeights calls it once for each span that occurs in the row.
int32_t TCellList::MeasureRow(TCanvas& canvas, const int16_t* widths, int span, int16_t inset,
                              int16_t spacing)
{
    const int32_t pad = 2 * inset + spacing - 1;
    int32_t result = 0;
    int32_t scratch = 0;
    for (int i = 0; i < Count(); ++i) {
        TCellObj* cell = Cell(i);
        if (cell->IsPlaceholder())
            continue;
        // A spanning cell gets the sum of its columns: over widths 40 and 60 it is 100 wide, and
        // its content is laid out in 100 less the padding. The upper bound on the column index
        // keeps the sum inside the width array.
        int32_t w = 0;
        for (int c = i; c < i + cell->SpannedColumns && c <= MaxTableColumns; ++c)
            w += widths[c];
        cell->CellWidth = Sat16(w);
        if (cell->SpannedRows == span) {
            cell->ContentHeight = cell->LayoutBody(canvas, 0, cell->CellWidth - pad, scratch, true);
            result = std::max(result, cell->ContentHeight);
        }
    }
    return result;
}

// Gives the cells of a row their final position. It relies on CellWidth and ContentHeight from
// MeasureRow and on CellHeight, which Layout sets just before the call. Unlike measuring, it moves
// the real cursor, so cells take their character positions from left to right.
void TCellList::PlaceRow(TCanvas& canvas, int32_t y, int16_t inset, int16_t spacing, int32_t& cursor)
{
    const int32_t pad = 2 * inset + spacing - 1;
    for (int i = 0; i < Count(); ++i) {
        TCellObj* cell = Cell(i);
        if (cell->Body->Count() == 0)
            continue;
        // The room left over once content and padding are taken off. With a cell height of 100,
        // content of 40 and padding of 5 it is 55, so the content moves down by 27 for middle and
        // 55 for bottom alignment. RowHeights makes the rows high enough that it does not go
        // negative.
        const int32_t free = cell->CellHeight - cell->ContentHeight - pad;
        switch (cell->VertAlign) {
        // clang-format off
        case vaTop: cell->ContentOffset = 0; break;
        case vaMiddle: cell->ContentOffset = free / 2; break;
        case vaBottom: cell->ContentOffset = free; break;
            // clang-format on
        }
        cell->LayoutBody(canvas, y + inset + spacing + cell->ContentOffset, cell->CellWidth - pad, cursor,
                         false);
    }
}

// ---- ThtmlTable: structure ---------------------------------------------------------

ThtmlTable::ThtmlTable(TSectionList* doc, const TAttributeList& attributes, TParaAlign alignment)
    : CaptionCell(std::make_unique<TCellObj>(doc, vaTop, nullptr)), Alignment(alignment),
      FEmptyBody(std::make_unique<TCell>(doc))
{
    for (int i = 0; i < attributes.Count(); ++i) {
        const TAttribute& a = *attributes.Item(i);
        switch (a.Which) {
        case atBorder:
            HasBorder = a.Value > 0;
            break;
        case atAlign: {
            // Other values, LEFT among them, keep the alignment that was passed in.
            const std::string v = UpperCase(a.Text);
            if (v == "CENTER")
                Alignment = paCenter;
            else if (v == "RIGHT")
                Alignment = paRight;
            break;
        }
        case atCellspacing:
            // The stored value is one more than the attribute and at most 40: CELLSPACING=2 gives
            // 3. Negative values keep the default. CELLPADDING below works the same way with a
            // limit of 50.
            if (a.Value >= 0)
                Spacing = static_cast<int16_t>(std::min<int32_t>(a.Value, 39) + 1);
            break;
        case atCellpadding:
            if (a.Value >= 0)
                Inset = static_cast<int16_t>(std::min<int32_t>(a.Value, 49) + 1);
            break;
        case atBordercolor:
            HasBorderColor = ColorFromString(a.Text, BorderColor);
            break;
        default:
            ReadWidthOrBackground(a, *this);
            break;
        }
    }
    // This has to wait until all attributes are read, as BORDER may come after CELLPADDING.
    // CELLPADDING=4 gives an Inset of 5 with a border and 4 without.
    if (!HasBorder)
        --Inset;
}

ThtmlTable::ThtmlTable(TSectionList* doc, const ThtmlTable& source)
    : TSectionBase(source), SpansExpanded(source.SpansExpanded), HasBorder(source.HasBorder),
      CaptionOnTop(source.CaptionOnTop), RowsLeft(source.RowsLeft), BoxLeft(source.BoxLeft),
      Alignment(source.Alignment), ColumnCount(source.ColumnCount), RowsWidth(source.RowsWidth),
      BoxWidth(source.BoxWidth), WidthValue(source.WidthValue), WidthIsPercent(source.WidthIsPercent),
      PixelWidths(source.PixelWidths), CaptionHeight(source.CaptionHeight), RowsHeight(source.RowsHeight),
      Inset(source.Inset), Spacing(source.Spacing), CaptionMinWidth(source.CaptionMinWidth),
      ColumnWidths(source.ColumnWidths), ColumnPercents(source.ColumnPercents),
      FEmptyBody(std::make_unique<TCell>(doc))
{
    // Made here rather than in the initializer list because it needs the copy's own empty body,
    // not the source's.
    CaptionCell = std::make_unique<TCellObj>(doc, *source.CaptionCell, FEmptyBody.get());
    for (int r = 0; r < source.TableRows.Count(); ++r) {
        const TCellList* from = source.Row(r);
        auto row = std::make_unique<TCellList>();
        row->Height = from->Height;
        row->Reach = from->Reach;
        for (int i = 0; i < from->Count(); ++i) {
            const TCellObj* original = from->Cell(i);
            // A placeholder is not cloned. The slot gets the copy's own shared placeholder for the
            // same number of rows, so that nothing in the copy points into the source table.
            if (!original->OwnsBody()) {
                row->Add(Placeholder(original->SpannedRows));
                continue;
            }
            auto cell = std::make_unique<TCellObj>(doc, *original, FEmptyBody.get());
            // Ownership is given up only after Add has returned, so the cell is still freed if Add
            // throws. The rows are handed over in the same way below.
            row->Add(cell.get());
            cell.release();
        }
        TableRows.Add(row.get());
        row.release();
    }
    // The list of grid cells holds pointers, so it is rebuilt from the copied rows. A source that
    // is not yet expanded leaves this to ExpandSpans.
    if (SpansExpanded)
        FindGridCells();
}

ThtmlTable::~ThtmlTable()
{
    // The rows hold the placeholders: they go first.
    TableRows.Clear();
}

// Hands out one shared placeholder for each row count, made on first use and owned by the table.
// As many slots may point to the same object, it must not be changed through a slot; CutSpan swaps
// the slot's pointer instead.
TCellObj* ThtmlTable::Placeholder(int16_t rows)
{
    std::unique_ptr<TCellObj>& p = FPlaceholders[rows];
    if (!p)
        p = std::make_unique<TCellObj>(FEmptyBody.get(), rows);
    return p.get();
}

TSectionBase* ThtmlTable::Clone(TSectionList* doc) const
{
    return new ThtmlTable(doc, *this);
}

void ThtmlTable::RefreshFonts()
{
    for (int r = 0; r < TableRows.Count(); ++r)
        Row(r)->RefreshFonts();
    CaptionCell->RefreshFonts();
}

bool ThtmlTable::Contains(const TSectionBase* block) const
{
    if (block == this)
        return true;
    // The search goes down through nested tables, since each block in a cell answers for its own
    // contents.
    return AnyBody([block](TCell& body) {
        for (int i = 0; i < body.Count(); ++i)
            if (body.Block(i)->Contains(block))
                return true;
        return false;
    });
}

void ThtmlTable::GatherBlocks(std::unordered_set<const TSectionBase*>& blocks) const
{
    blocks.insert(this);
    AnyBody([&blocks](TCell& body) {
        for (int i = 0; i < body.Count(); ++i)
            body.Block(i)->GatherBlocks(blocks);
        return false;
    });
}

// Turns the rows as parsed into a full grid in which an index within a row is a column number. The
// first pass widens each row by its column spans, the second pushes covered slots into the rows
// below. Both insert into the rows, so running twice would shift the cells, which SpansExpanded
// prevents.
void ThtmlTable::ExpandSpans()
{
    if (SpansExpanded)
        return;
    const int rows = TableRows.Count();
    int columns = 0;
    bool anyPercent = false, noWidths = true;
    for (int r = 0; r < rows; ++r) {
        TCellList* row = Row(r);
        // Going from right to left keeps the indices of the cells still to be visited unchanged
        // while placeholders are inserted behind the current one.
        for (int i = row->Count() - 1; i >= 0; --i) {
            TCellObj* cell = row->Cell(i);
            anyPercent = anyPercent || cell->WidthIsPercent;
            noWidths = noWidths && cell->WidthValue <= 0;
            if (HasBackground && !cell->HasBackground) {
                cell->HasBackground = true;
                cell->Background = Background;
            }
            // A row past the limit fails below anyway: it fails before its
            // placeholders are made.
            const int extra = cell->SpannedColumns - 1;
            if (row->Count() + extra > MaxTableColumns)
                throw EProcessError("Table has too many Columns");
            // The placeholders carry the cell's row span, so the column pass treats each of them
            // as a span of its own. A cell of 3 columns and 2 rows thus gets two placeholders here
            // and three covered slots in the row below.
            for (int n = 1; n <= extra; ++n)
                row->Insert(i + n, Placeholder(cell->SpannedRows));
        }
        columns = std::max(columns, row->Count());
    }
    // Pixel mode needs at least one cell with a width and none given as a percentage. All other
    // tables, including those without any widths, use the percentage calculation.
    PixelWidths = !(anyPercent || noWidths);
    // Columns must go from left to right, because a slot inserted at one column moves everything
    // to its right. By the time column J is reached, the columns before it are settled in every
    // row.
    for (int j = 0; j < columns; ++j) {
        for (int k = 0; k < rows; ++k) {
            TCellList* row = Row(k);
            if (row->Count() <= j)
                continue;
            // The span is cut to the rows that remain before it is used, otherwise the loop below
            // would ask for rows past the end.
            TCellObj* cell = CutSpan(*row, j, rows - k);
            // A covered slot has a row span of 0, so when the pass reaches it in its own row it
            // covers nothing further.
            TCellObj* covered = Placeholder(0);
            for (int below = k + 1; below < k + cell->SpannedRows; ++below) {
                TCellList* next = Row(below);
                // A row that ends early is filled up to column J first, so that the insertion
                // lands in the right column.
                while (next->Count() < j)
                    next->Add(covered);
                next->Insert(j, covered);
            }
        }
    }
    // Counted again because row spans may have made some rows wider than the first pass found, and
    // that can also take the table over the limit.
    columns = 0;
    for (int r = 0; r < rows; ++r)
        columns = std::max(columns, Row(r)->Count());
    if (columns > MaxTableColumns)
        throw EProcessError("Table has too many Columns");
    ColumnCount = static_cast<int16_t>(columns);
    // Cells the column pass above did not reach (pushed right by a span from
    // above) are cut to the rows that exist as well.
    for (int r = 0; r < rows; ++r) {
        TCellList* row = Row(r);
        for (int i = 0; i < row->Count(); ++i)
            CutSpan(*row, i, rows - r);
    }
    SpansExpanded = true;
    FindGridCells();
}

// Limits the span of one slot to the rows left and returns the cell that is in the slot
// afterwards. With 2 rows left, ROWSPAN=5 becomes 2. A real cell is changed in place, but a shared
// placeholder is replaced, so callers must go on with the returned pointer.
TCellObj* ThtmlTable::CutSpan(TCellList& row, int index, int32_t rowsLeft)
{
    TCellObj* cell = row.Cell(index);
    if (cell->SpannedRows <= rowsLeft)
        return cell;
    const auto cut = static_cast<int16_t>(rowsLeft);
    if (cell->OwnsBody()) {
        cell->SpannedRows = cut;
        return cell;
    }
    TCellObj* shorter = Placeholder(cut);
    row.SetItems(index, shorter);
    return shorter;
}

// Lists the real cells row by row and from left to right. RowHeights and Layout depend on that
// order, and the list must be rebuilt whenever rows or cells change.
void ThtmlTable::FindGridCells()
{
    FCells.clear();
    for (int r = 0; r < TableRows.Count(); ++r) {
        TCellList* row = Row(r);
        for (int i = 0; i < row->Count(); ++i)
            if (!row->Cell(i)->IsPlaceholder())
                FCells.push_back({row->Cell(i), r, i});
    }
}

// ---- ThtmlTable: column widths -----------------------------------------------------

template <class Visit>
void ThtmlTable::ForCellsBySpan(TCanvas& canvas, Visit visit)
{
    // Passes by the number of columns spanned, narrow spans first; within a
    // pass rows top to bottom and cells left to right.
    std::array<std::vector<const TGridCell*>, MaxTableColumns + 1> bySpan;
    // Sorting the cells into buckets first visits each cell once, instead of scanning the whole
    // grid for every possible span. Narrow spans come first because wider ones are shared out over
    // the widths their columns already have.
    for (const TGridCell& g : FCells)
        bySpan[std::min<int>(g.Cell->SpannedColumns, MaxTableColumns)].push_back(&g);
    for (int span = 1; span <= MaxTableColumns; ++span)
        for (const TGridCell* g : bySpan[span]) {
            int32_t cmin = 0, cmax = 0;
            g->Cell->BodyWidthRange(canvas, cmin, cmax);
            visit(*g, span, cmin, cmax);
        }
}

void ThtmlTable::PixelColumnRanges(TCanvas& canvas, int32_t& minTotal, int32_t& maxTotal, TWidths& minWidths,
                                   TWidths& maxWidths)
{
    minWidths.fill(0);
    maxWidths.fill(0);
    const int32_t extra = 2 * Inset + Spacing;
    ForCellsBySpan(canvas, [&](const TGridCell& g, int span, int32_t cmin, int32_t cmax) {
        cmin += extra;
        cmax += extra;
        const int j = g.Column;
        if (span == 1) {
            // A WIDTH on a single-column cell raises both ends of the range but does not cap them.
            // WIDTH=100 turns a content range of 30 to 60 into 100 to 100, while content that
            // could use 300 keeps its maximum of 300.
            cmin = std::max<int32_t>(cmin, g.Cell->WidthValue);
            cmax = std::max<int32_t>(cmax, g.Cell->WidthValue);
            minWidths[j] = std::max(minWidths[j], cmin);
            maxWidths[j] = std::max(maxWidths[j], cmax);
            return;
        }
        // The sums are taken before any column changes, so every column is scaled from the same
        // totals. Columns of 20 and 60 under a cell that needs 120 lack 40, and become 30 and 90.
        // Columns that are all still 0 have no proportions to follow and share the width equally.
        int32_t smin = 0, smax = 0;
        for (int l = j; l < j + span; ++l) {
            smin += minWidths[l];
            smax += maxWidths[l];
        }
        for (int l = j; l < j + span; ++l) {
            if (smin < cmin)
                minWidths[l] = smin == 0 ? cmin / span
                                         : minWidths[l] + MulDiv(minWidths[l], cmin - smin, smin);
            if (smax < cmax)
                maxWidths[l] = smax == 0 ? cmax / span
                                         : maxWidths[l] + MulDiv(maxWidths[l], cmax - smax, smax);
        }
    });
    minTotal = 0;
    maxTotal = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        minTotal += minWidths[c];
        maxTotal += maxWidths[c];
    }
}

void ThtmlTable::PercentColumnRanges(TCanvas& canvas, int32_t& minTotal, int32_t& maxTotal,
                                     TWidths& minWidths, TWidths& maxWidths)
{
    minWidths.fill(0);
    maxWidths.fill(0);
    ColumnPercents.fill(0);
    const int32_t pad = 2 * Inset + Spacing - 1;
    ForCellsBySpan(canvas, [&](const TGridCell& g, int span, int32_t cmin, int32_t cmax) {
        cmin += pad;
        cmax += pad;
        const int j = g.Column;
        const int32_t v = g.Cell->WidthValue;
        if (span == 1) {
            maxWidths[j] = std::max(maxWidths[j], cmax);
            minWidths[j] = std::max(minWidths[j], cmin);
            ColumnPercents[j] = std::max<int16_t>(ColumnPercents[j], static_cast<int16_t>(v));
            return;
        }
        // Psum is what the spanned columns already claim as percentages, and N counts the columns
        // without a claim.
        int32_t smin = 0, smax = 0, psum = 0, n = 0;
        for (int l = j; l < j + span; ++l) {
            smin += minWidths[l];
            smax += maxWidths[l];
            if (ColumnPercents[l] > 0)
                psum += ColumnPercents[l];
            else
                ++n;
        }
        if (v > 0 || psum > 0) {
            // What the cell's percentage leaves over is split among the unclaimed columns. A 60%
            // cell over one 30% column and two without gives each of those two 15%. The widths
            // then follow the same shares: the first column must hold 30/60 of the cell's content,
            // the others 15/60 each.
            const int32_t share = n > 0 ? std::max<int32_t>(0, (v - psum) / n) : 0;
            const int32_t t = std::max(v, psum);
            // When all columns have a percentage but together too little, they are scaled up to
            // the cell's: 20 and 30 under a 75% cell become 30 and 45. Psum cannot be 0 here,
            // since every column added to it.
            if (n == 0 && v > psum)
                for (int l = j; l < j + span; ++l)
                    ColumnPercents[l] = Sat16(MulDiv(ColumnPercents[l], v, psum));
            for (int l = j; l < j + span; ++l) {
                if (ColumnPercents[l] == 0)
                    ColumnPercents[l] = Sat16(share);
                maxWidths[l] = std::max(maxWidths[l], MulDiv(cmax, ColumnPercents[l], t));
                minWidths[l] = std::max(minWidths[l], MulDiv(cmin, ColumnPercents[l], t));
            }
            return;
        }
        for (int l = j; l < j + span; ++l) {
            if (smax == 0 || smin == 0) {
                maxWidths[l] = cmax / span;
                minWidths[l] = cmin / span;
            } else {
                // The factor can be below 1 when the cell needs less than its columns already
                // have, so the old width is kept as a floor.
                maxWidths[l] = std::max(maxWidths[l], MulDiv(maxWidths[l], cmax, smax));
                minWidths[l] = std::max(minWidths[l], MulDiv(minWidths[l], cmin, smin));
            }
        }
    });
    minTotal = 0;
    maxTotal = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        minTotal += minWidths[c];
        maxTotal += maxWidths[c];
    }
}

namespace {

// Columns between their minimum and maximum widths, the room above the
// minimum shared in proportion to what each could still take.
void Interpolate(std::array<int16_t, MaxTableColumns + 1>& widths, int columns, int32_t w, int32_t minTotal,
                 int32_t maxTotal, const ThtmlTable::TWidths& minWidths, const ThtmlTable::TWidths& maxWidths)
{
    // Callers must make sure that the maximum total is above the minimum total, as the difference
    // is the divisor. With totals of 200 and 400 and a width of 300, each column gets half of its
    // own spread, so one ranging from 50 to 150 becomes 100.
    for (int c = 0; c < columns; ++c)
        widths[c] = Sat16(int64_t(minWidths[c]) +
                          MulDiv(maxWidths[c] - minWidths[c], w - minTotal, maxTotal - minTotal));
}

void Take(std::array<int16_t, MaxTableColumns + 1>& widths, int columns, const ThtmlTable::TWidths& from)
{
    for (int c = 0; c < columns; ++c)
        widths[c] = Sat16(from[c]);
}

} // namespace

void ThtmlTable::FitPixelColumns(TCanvas& canvas, int32_t w, TWidths& minWidths, TWidths& maxWidths)
{
    int32_t minTotal = 0, maxTotal = 0;
    PixelColumnRanges(canvas, minTotal, maxTotal, minWidths, maxWidths);
    // Columns do not go below their minimum, so the table may come out wider than the room it was
    // given. If everything fits at its maximum, the table stays narrower than W.
    if (minTotal >= w)
        Take(ColumnWidths, ColumnCount, minWidths);
    else if (maxTotal <= w)
        Take(ColumnWidths, ColumnCount, maxWidths);
    else
        Interpolate(ColumnWidths, ColumnCount, w, minTotal, maxTotal, minWidths, maxWidths);
}

void ThtmlTable::FitPercentColumns(TCanvas& canvas, int32_t w, TWidths& minWidths, TWidths& maxWidths)
{
    int32_t minTotal = 0, maxTotal = 0;
    PercentColumnRanges(canvas, minTotal, maxTotal, minWidths, maxWidths);
    const int columns = ColumnCount;
    if (minTotal >= w) {
        Take(ColumnWidths, columns, minWidths);
        return;
    }
    int32_t psum = 0;
    for (int c = 0; c < columns; ++c)
        psum += ColumnPercents[c];
    if ((psum >= 1 && psum <= 100) || WidthValue > 0) {
        // The natural width: what the widest column needs for its share.
        int32_t nonPct = 0, scaled = 0;
        for (int c = 0; c < columns; ++c) {
            // A column of 60 that is to be 20% asks for a table of 300. If the other columns need
            // 140 together, they fill the remaining 80% and ask for 175. The larger figure, 300,
            // is the natural width.
            if (ColumnPercents[c] <= 0)
                nonPct += maxWidths[c];
            else
                scaled = std::max(scaled, MulDiv(maxWidths[c], 100, ColumnPercents[c]));
        }
        // With percentages of 100 or more nothing is left for the other columns. If any of those
        // need room, a very large width stands in, which normally sends the table to the shrinking
        // loop. The test also keeps the divisor above 0.
        const int32_t rest = psum < 100 ? MulDiv(nonPct, 100, 100 - psum) : (nonPct > 0 ? 30000 : 0);
        int32_t nw = std::max(scaled, rest);
        if (nw <= w) {
            // A table with a WIDTH of its own fills that width; without one it stops at its
            // natural width.
            if (WidthValue > 0)
                nw = w;
            const int32_t share = MulDiv(nw, 100 - psum, 100);
            for (int c = 0; c < columns; ++c) {
                if (ColumnPercents[c] > 0)
                    ColumnWidths[c] = Sat16(MulDiv(nw, ColumnPercents[c], 100));
                else
                    ColumnWidths[c] = nonPct == 0 ? 0 : Sat16(MulDiv(maxWidths[c], share, nonPct));
            }
            return;
        }
        // Too wide: percentages shrink until the columns that keep one fit.
        for (;;) {
            // Take W = 400 and two 50% columns with minimums of 300 and 60. The first would get
            // 199, less than it needs, so it drops its percentage and counts as 300 fixed. With
            // the other's 199 that is too much, so 50% shrinks to 50 * 100 / 199 = 25%. In the
            // next round 99 + 300 fits, and the second column is set to 100.
            int32_t fixed = 0, pw = 0;
            bool any = false;
            for (int c = 0; c < columns; ++c) {
                if (ColumnPercents[c] > 0) {
                    const int32_t wc = MulDiv(w, ColumnPercents[c], 100) - 1;
                    if (wc < minWidths[c]) {
                        ColumnPercents[c] = 0;
                        fixed += minWidths[c];
                    } else {
                        any = true;
                        pw += wc;
                    }
                } else {
                    fixed += minWidths[c];
                }
            }
            if (!any)
                break;
            if (pw + fixed <= w) {
                // The totals are computed again because the columns that keep a percentage now
                // have equal minimum and maximum widths, and the final choice below works from
                // these totals.
                minTotal = 0;
                maxTotal = 0;
                for (int c = 0; c < columns; ++c) {
                    if (ColumnPercents[c] > 0)
                        minWidths[c] = maxWidths[c] = MulDiv(w, ColumnPercents[c], 100);
                    minTotal += minWidths[c];
                    maxTotal += maxWidths[c];
                }
                break;
            }
            if (pw == 0)
                break;
            // The minimums add up to less than W, so W - fixed is above 0, and it is less than PW
            // here. Rounding down therefore lowers every remaining percentage by at least 1 in
            // each round, which is what ends the loop.
            for (int c = 0; c < columns; ++c)
                if (ColumnPercents[c] > 0)
                    ColumnPercents[c] = Sat16(int64_t(ColumnPercents[c]) * (w - fixed) / pw);
        }
    }
    // Equal totals must be caught here, as Interpolate would divide by their difference.
    if (maxTotal <= w || maxTotal == minTotal)
        Take(ColumnWidths, columns, maxWidths);
    else
        Interpolate(ColumnWidths, columns, w, minTotal, maxTotal, minWidths, maxWidths);
}

void ThtmlTable::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    // The range may be asked for before any layout, and the column calculations need the expanded
    // grid.
    ExpandSpans();
    TWidths minWidths, maxWidths;
    int32_t minTotal = 0, maxTotal = 0;
    if (PixelWidths)
        PixelColumnRanges(canvas, minTotal, maxTotal, minWidths, maxWidths);
    else
        PercentColumnRanges(canvas, minTotal, maxTotal, minWidths, maxWidths);
    minTotal += Spacing;
    maxTotal += Spacing;
    // A width in pixels is a floor for both ends. A percentage cannot be applied yet, because the
    // width it refers to is only known in Layout.
    if (!WidthIsPercent) {
        minTotal = std::max<int32_t>(minTotal, WidthValue);
        maxTotal = std::max<int32_t>(maxTotal, WidthValue);
    }
    int32_t captionMin = 0, captionMax = 0;
    CaptionCell->BodyWidthRange(canvas, captionMin, captionMax);
    CaptionMinWidth = Sat16(captionMin);
    minWidth = std::max(captionMin, minTotal);
    // The caption counts with its minimum width here too, so a long caption wraps instead of
    // making the table wider.
    maxWidth = std::max(captionMin, maxTotal);
}

// ---- ThtmlTable: layout ------------------------------------------------------------

void ThtmlTable::RowHeights(TCanvas& canvas, std::vector<int64_t>& heights)
{
    // Finds the row heights by raising them in order of row span, which the sorted map provides.
    // Single-row cells set the base, and each wider span then adds only what its rows still lack.
    // Column widths must be final, as the content is laid out at them.
    const int32_t pad = 2 * Inset + Spacing - 1;
    // The rows holding a real cell of each span, top to bottom: only these
    // passes and rows can change a height.
    std::map<int, std::vector<int>> rowsBySpan;
    for (const TGridCell& g : FCells) {
        std::vector<int>& rows = rowsBySpan[g.Cell->SpannedRows];
        // The grid cells come in row order, so comparing with the last entry is enough to list
        // each row once.
        if (rows.empty() || rows.back() != g.Row)
            rows.push_back(g.Row);
    }
    // Every row is at least Pad high.
    heights.assign(std::size_t(TableRows.Count()), pad);
    std::unique_ptr<TRowSums> sums;
    for (const auto& [span, rows] : rowsBySpan) {
        if (span <= 1) {
            for (int r : rows)
                heights[std::size_t(r)] = int64_t(Row(r)->MeasureRow(canvas, ColumnWidths.data(), span, Inset,
                                                                     Spacing)) +
                    pad;
            continue;
        }
        // The sums are built when the first real span turns up, after single-row cells have set
        // their heights. From then on they hold the current heights, and the vector is out of date
        // until the end.
        if (!sums)
            sums = std::make_unique<TRowSums>(heights);
        for (int r : rows) {
            const int64_t rh = int64_t(
                                   Row(r)->MeasureRow(canvas, ColumnWidths.data(), span, Inset, Spacing)) +
                pad;
            const int64_t s = sums->Sum(r, r + span - 1);
            // Each row of the span gets an equal part of what is missing, and the added 1 makes up
            // for the rounding. A cell of 100 over three rows totalling 60 lacks 40, so each row
            // grows by 40 / 3 + 1 = 14 and the rows come to 102.
            if (rh > s)
                sums->Add(r, r + span - 1, (rh - s) / span + 1);
        }
    }
    if (sums)
        for (std::size_t r = 0; r < heights.size(); ++r)
            heights[r] = sums->Sum(int(r), int(r));
}

int32_t ThtmlTable::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                           int32_t& cursor)
{
    PaintTop = y;
    FirstChar = cursor;
    const int32_t avail = indents.RightAt(y) - indents.LeftAt(y);
    int32_t w = avail;
    if (WidthValue > 0)
        w = WidthIsPercent ? MulDiv(avail, WidthValue, 100) : WidthValue;
    // Spacing is taken off because the row width below starts with it, and at least 20 is kept so
    // that narrow margins cannot leave zero or less.
    w = std::max(w - Spacing, 20);
    ExpandSpans();

    TWidths minWidths, maxWidths;
    if (PixelWidths)
        FitPixelColumns(canvas, w, minWidths, maxWidths);
    else
        FitPercentColumns(canvas, w, minWidths, maxWidths);
    int32_t rowsWidth = Spacing;
    for (int c = 0; c < ColumnCount; ++c)
        rowsWidth += ColumnWidths[c];
    RowsWidth = Sat16(rowsWidth);
    int32_t captionMin = 0, captionMax = 0;
    CaptionCell->BodyWidthRange(canvas, captionMin, captionMax);
    CaptionMinWidth = Sat16(captionMin);
    BoxWidth = std::max(RowsWidth, CaptionMinWidth);

    std::vector<int64_t> heights;
    RowHeights(canvas, heights);

    int32_t scratch = 0;
    int64_t height = 0;
    // A caption on top is laid out before the rows and one at the bottom after them, so the
    // character positions from the cursor follow the order on the page.
    if (CaptionOnTop) {
        CaptionHeight = CaptionCell->Body->Layout(canvas, y, BoxWidth, scratch, cursor);
        height = CaptionHeight;
        y += CaptionHeight;
    }
    const int64_t rowsTop = height;
    // Row tops from the first row, for the heights of spanning cells.
    std::vector<int64_t> tops(heights.size() + 1, 0);
    // Heights of 20, 30 and 25 give tops of 0, 20, 50 and 75, so a cell in row 1 that spans 2 rows
    // is 75 - 20 = 55 high. The extra last entry lets a span end at the bottom of the table.
    for (std::size_t r = 0; r < heights.size(); ++r)
        tops[r + 1] = tops[r] + heights[r];
    // Real cells only: placeholders are never drawn, hit or placed. While
    // an enclosing cell is only measured, the cells are not placed: the
    // height does not depend on it, and the enclosing cell's final layout
    // places them.
    const bool place = !Document || Document->MeasureDepth == 0;
    // One index runs through the grid cells alongside the rows, which works because they are
    // listed in row order.
    std::size_t next = 0;
    for (int r = 0; r < TableRows.Count(); ++r) {
        TCellList* row = Row(r);
        row->Height = Sat32(heights[std::size_t(r)]);
        int32_t reach = row->Height;
        const std::size_t first = next;
        for (; next < FCells.size() && FCells[next].Row == r; ++next) {
            TCellObj* cell = FCells[next].Cell;
            cell->CellHeight = Sat32(tops[std::size_t(r + cell->SpannedRows)] - tops[std::size_t(r)]);
            reach = std::max(reach, cell->CellHeight);
        }
        // Reach is the height of the tallest cell that starts in this row, so with row spans it
        // can be more than the row's own height.
        row->Reach = reach;
        if (place && next > first)
            row->PlaceRow(canvas, y, Inset, Spacing, cursor);
        y = Sat32(int64_t(y) + row->Height);
    }
    height = tops.back() + rowsTop + Spacing;
    RowsHeight = Sat32(height - rowsTop);
    if (!CaptionOnTop) {
        // The position is taken from the top of the table and the height of the rows, which
        // includes the closing spacing that Y has not been moved by.
        CaptionHeight = CaptionCell->Body->Layout(canvas, Sat32(int64_t(PaintTop) + RowsHeight), BoxWidth,
                                                  scratch, cursor);
        height += CaptionHeight;
    }
    BlockHeight = Sat32(height);

    BoxLeft = 0;
    if (BoxWidth < avail) {
        if (Alignment == paCenter)
            BoxLeft = Sat16((avail - BoxWidth) / 2);
        else if (Alignment == paRight)
            BoxLeft = Sat16(avail - BoxWidth);
    }
    // When the caption is wider than the rows, the rows are centred within the box. Otherwise the
    // first term is 0 and they start where the box does.
    RowsLeft = Sat16((BoxWidth - RowsWidth) / 2 + BoxLeft);
    CharCount = cursor - FirstChar;
    maxWidth = BoxWidth;
    PaintHeight = BlockHeight;
    return BlockHeight;
}
