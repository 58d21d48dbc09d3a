// Client-side image maps: areas as regions in image pixels and their hit test.
#include <algorithm>
#include <vector>

#include "HtmlParser.h"
#include "ScopeExit.h"
#include "ViewerBase.h"

namespace {

// Turns the attributes of an area into a GDI region plus link and target texts, and finds the link
// under a point. AddArea parses the coordinates, builds the region and appends to two lists that
// share an index; UrlAt walks them in the order of adding, so the first region that holds the
// point decides.
constexpr std::size_t MaxCoords = 201;
constexpr std::size_t MaxNumberText = 15;

enum class TAreaShape : uint8_t { Rect, Circle, Poly };

// A number of COORDS: leading blanks are allowed, trailing ones are not; a
// text that is no number gives 0. Kept in 16 bits.
int16_t CoordValue(const std::string& text)
{
    if (text.empty() || static_cast<unsigned char>(text.back()) <= ' ')
        return 0;
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        return 0;
    // Larger values wrap: 40000 becomes -25536.
    return static_cast<int16_t>(value);
}

// The numbers of a COORDS text, split at commas; an empty number ends them.
std::vector<int16_t> ReadCoords(std::string text)
{
    std::vector<int16_t> coords;
    while (coords.size() < MaxCoords) {
        const std::size_t comma = text.find(',');
        const std::size_t len = comma == std::string::npos ? text.size() : comma;
        // Only the first 15 characters are converted, but the erase below drops the text through
        // the comma, so an overlong number cannot spill into the next one.
        const std::string number = text.substr(0, std::min(len, MaxNumberText));
        text.erase(0, comma == std::string::npos ? text.size() : comma + 1);
        // "10,,20" therefore yields just 10.
        if (number.empty())
            break;
        coords.push_back(CoordValue(number));
    }
    return coords;
}

HRGN MakeAreaRegion(TAreaShape shape, const std::vector<int16_t>& c)
{
    switch (shape) {
    case TAreaShape::Rect:
        // The region leaves out its right and bottom edge; the area keeps both corners.
        if (c.size() < 4)
            return nullptr;
        return CreateRectRgn(c[0], c[1], c[2] + 1, c[3] + 1);
    case TAreaShape::Circle: {
        if (c.size() < 3)
            return nullptr;
        const int r = c[2];
        // The extra 1 makes up for the excluded right and bottom edge: centre 50 and radius 10
        // give a box from 40 to 61.
        return CreateEllipticRgn(c[0] - r, c[1] - r, c[0] + r + 1, c[1] + r + 1);
    }
    case TAreaShape::Poly: {
        if (c.size() < 6)
            return nullptr;
        std::vector<TPoint> points;
        // An unpaired last number is ignored, so seven numbers make three points.
        for (std::size_t i = 0; i + 1 < c.size(); i += 2)
            points.push_back(Point(c[i], c[i + 1]));
        return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
    }
    }
    return nullptr;
}

} // namespace

TMapItem::~TMapItem()
{
    // The item owns the regions stored as list objects and must free them itself.
    for (int i = 0; i < AreaHrefs.Count(); ++i)
        DeleteObject(static_cast<HRGN>(AreaHrefs.GetObject(i)));
}

void TMapItem::AddArea(const TAttributeList& attributes)
{
    std::string href;
    std::string target;
    TAreaShape shape = TAreaShape::Rect;
    std::vector<int16_t> coords;
    // Attribute order matters: a nohref clears an earlier href, while a later href sets it again.
    for (int i = 0; i < attributes.Count(); ++i) {
        const TAttribute* a = attributes.Item(i);
        if (!a)
            continue;
        switch (a->Which) {
        case atHref:
            href = a->Text;
            break;
        case atTarget:
            target = a->Text;
            break;
        case atNohref:
            href.clear();
            break;
        case atShape: {
            const std::string kind = LowerCase(a->Text.substr(0, 4));
            if (kind == "circ")
                shape = TAreaShape::Circle;
            else if (kind == "poly")
                shape = TAreaShape::Poly;
            break;
        }
        case atCoords:
            coords = ReadCoords(a->Text);
            break;
        default:
            break;
        }
    }
    HRGN region = MakeAreaRegion(shape, coords);
    // An area with too few numbers is dropped, leaving both lists unchanged.
    if (!region)
        return;
    // Frees the region if AddObject throws; once it is stored, the guard is dismissed because the
    // destructor deletes it.
    TScopeExit freeRegion([region] { DeleteObject(region); });
    AreaHrefs.AddObject(href, region);
    freeRegion.Dismiss();
    AreaTargetNames.Add(target);
}

bool TMapItem::UrlAt(int16_t x, int16_t y, std::unique_ptr<TUrlTarget>& url) const
{
    for (int i = 0; i < AreaHrefs.Count(); ++i) {
        if (!PtInRegion(static_cast<HRGN>(AreaHrefs.GetObject(i)), x, y))
            continue;
        const std::string href = AreaHrefs.Get(i);
        // An area without a link still hides the areas added after it, and url stays untouched.
        if (href.empty())
            return false;
        auto hit = std::make_unique<TUrlTarget>();
        hit->Href = href;
        hit->TargetName = i < AreaTargetNames.Count() ? AreaTargetNames.Get(i) : std::string();
        url = std::move(hit);
        return true;
    }
    return false;
}
