// Aligned controls, the panel, the bevel and the image.
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QVariant>

#include "ExtCtrls.h"
#include "Forms.h"

namespace {

// Dynamic property that holds the TAlign as an int; a control without it counts as alNone.
constexpr const char* AlignProperty = "kvxAlign";

// Asks the parent of an aligned control for a new layout when the control
// is shown, hidden or resized.
class TAlignWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
            // Posted, not sent, so the layout runs after the current event, and Qt merges requests
            // still pending for the same parent. Resizes made by AlignControls come back here too;
            // this settles because setting an unchanged geometry sends no Resize.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget())
                QCoreApplication::postEvent(w->parentWidget(), new QEvent(QEvent::LayoutRequest));
            break;
        default:
            break;
        }
        // The control still handles the event itself.
        return false;
    }
};

TAlignWatcher& Watcher()
{
    // Created once and never deleted, so it outlives controls destroyed late in the program's
    // exit.
    static TAlignWatcher* watcher = new TAlignWatcher;
    return *watcher;
}

void BevelColors(TPanelBevel bevel, TColor& top, TColor& bottom)
{
    // Light falls from the top left, so a raised edge is bright there. Callers skip bvNone, which
    // would come out as raised.
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

} // namespace

void SetAlign(QWidget* control, TAlign align)
{
    if (!control)
        return;
    control->setProperty(AlignProperty, static_cast<int>(align));
    // Removed on every call, so alNone ends the watching and a repeated call leaves a single
    // filter.
    control->removeEventFilter(&Watcher());
    if (align != alNone)
        control->installEventFilter(&Watcher());
    // Sent for alNone as well, so the siblings take over the room the control gave up.
    if (control->parentWidget())
        QCoreApplication::postEvent(control->parentWidget(), new QEvent(QEvent::LayoutRequest));
}

TAlign AlignOf(const QWidget* control)
{
    const QVariant v = control ? control->property(AlignProperty) : QVariant();
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

void AlignControls(QWidget* parent, const QRect& client)
{
    // Each placed child cuts its strip off rest, so the order of the passes decides who gets the
    // corners. In a 100 by 80 client, a top child 20 high gets (0, 0, 100, 20), a left child 30
    // wide gets (0, 20, 30, 60), and the client child gets (30, 20, 70, 60).
    QRect rest = client;
    std::vector<QWidget*> children;
    // Tests isHidden and not isVisible, so the children of a parent that is not shown yet are
    // still placed. Child windows such as dialogs are left out.
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o);
            w && !w->isWindow() && !w->isHidden() && AlignOf(w) != alNone)
            children.push_back(w);
    // A hidden panel gets its resize event only when shown: its own
    // children are placed at once.
    const auto place = [&](TAlign which, auto&& put) {
        for (QWidget* w : children)
            if (AlignOf(w) == which) {
                put(w);
                // A dynamic_cast because TPanel has no Q_OBJECT, which qobject_cast needs.
                if (auto* panel = dynamic_cast<TPanel*>(w))
                    panel->Realign();
            }
    };
    place(alTop, [&](QWidget* w) {
        w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
        rest.setTop(rest.top() + w->height());
    });
    place(alBottom, [&](QWidget* w) {
        // QRect's bottom() is the last row inside, hence the + 1. With rows 0 to 79, a child 20
        // high starts at 60 and the rest then ends at 59.
        w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
        rest.setBottom(rest.bottom() - w->height());
    });
    place(alLeft, [&](QWidget* w) {
        // The top and bottom children may have used more height than there was; the height then
        // stays at 0 instead of going negative.
        w->setGeometry(rest.left(), rest.top(), w->width(), std::max(0, rest.height()));
        rest.setLeft(rest.left() + w->width());
    });
    place(alRight, [&](QWidget* w) {
        w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), std::max(0, rest.height()));
        rest.setRight(rest.right() - w->width());
    });
    place(alClient, [&](QWidget* w) {
        w->setGeometry(rest.left(), rest.top(), std::max(0, rest.width()), std::max(0, rest.height()));
    });
}

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width)
{
    // Right and Bottom become the last pixels inside while drawing and are moved back at the end.
    // With {0, 0, 10, 10} and width 2 the rings lie at 0 and 9, then at 1 and 8, and the rectangle
    // comes out as {2, 2, 8, 8}.
    --rect.Bottom;
    --rect.Right;
    TPen& pen = canvas.Pen();
    const TColor oldColor = pen.Color();
    const int32_t oldWidth = pen.Width();
    // The frame is built from one-pixel rings, so the pen is set to 1 whatever the caller used;
    // its colour and width are restored below. A width of 0 draws nothing and leaves the rectangle
    // as it was.
    pen.SetWidth(1);
    while (width-- > 0) {
        pen.SetColor(topColor);
        canvas.MoveTo(rect.Left, rect.Bottom);
        canvas.LineTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right, rect.Top);
        // Drawn second, so the top right and bottom left corners take this colour.
        pen.SetColor(bottomColor);
        canvas.MoveTo(rect.Right, rect.Top);
        canvas.LineTo(rect.Right, rect.Bottom);
        canvas.LineTo(rect.Left - 1, rect.Bottom);
        InflateRect(rect, -1, -1);
    }
    ++rect.Bottom;
    ++rect.Right;
    pen.SetColor(oldColor);
    pen.SetWidth(oldWidth);
}

// ---- TPanel -------------------------------------------------------------------

TPanel::TPanel(QWidget* parent) : QWidget(parent), FCanvas(std::make_unique<TControlCanvas>(this))
{
    resize(185, 41);
}

TPanel::~TPanel() = default;

void TPanel::SetBevelInner(TPanelBevel value)
{
    FBevelInner = value;
    Realign();
    update();
}

void TPanel::SetBevelOuter(TPanelBevel value)
{
    FBevelOuter = value;
    Realign();
    update();
}

void TPanel::SetBevelWidth(int value)
{
    // At least 1; a bevel is switched off with bvNone, not with its width.
    FBevelWidth = std::max(1, value);
    Realign();
    update();
}

void TPanel::SetBorderWidth(int value)
{
    FBorderWidth = std::max(0, value);
    Realign();
    update();
}

void TPanel::SetColor(TColor value)
{
    FColor = value;
    update();
}

void TPanel::SetCaption(const std::string& value)
{
    FCaption = value;
    update();
}

QRect TPanel::ClientRect() const
{
    // Must take off the same amount as the frames in paintEvent, or children would cover them. A
    // raised outer bevel of width 2, a border of 3 and no inner bevel give an inset of 5.
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::Realign()
{
    AlignControls(this, ClientRect());
}

bool TPanel::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        // The widget already has its new size when Resize arrives, so the children can be placed
        // before the base class sees the event.
        Realign();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TPanel::paintEvent(QPaintEvent* e)
{
    // Painted from the outside in: each Frame3D shrinks r, and the fill covers what the frames
    // left.
    Guard([&] {
        TControlPaint paint(*FCanvas, e);
        TCanvas& canvas = *FCanvas;
        TRect r{0, 0, width(), height()};
        TColor top, bottom;
        if (FBevelOuter != bvNone) {
            BevelColors(FBevelOuter, top, bottom);
            Frame3D(canvas, r, top, bottom, FBevelWidth);
        }
        // The border is a frame with the same colour on all four sides.
        Frame3D(canvas, r, FColor, FColor, FBorderWidth);
        if (FBevelInner != bvNone) {
            BevelColors(FBevelInner, top, bottom);
            Frame3D(canvas, r, top, bottom, FBevelWidth);
        }
        canvas.Brush().SetColor(FColor);
        canvas.Brush().SetStyle(bsSolid);
        canvas.FillRect(r);
        if (!FCaption.empty()) {
            canvas.Brush().SetStyle(bsClear);
            const TSize size = canvas.TextExtent(FCaption);
            // Centred in the whole widget, not in r: a caption 61 pixels wide in a panel of 185
            // starts at 62.
            canvas.TextOut((width() - size.cx) / 2, (height() - size.cy) / 2, FCaption);
        }
    });
}

// ---- TBevel -------------------------------------------------------------------

TBevel::TBevel(QWidget* parent) : QWidget(parent), FCanvas(std::make_unique<TControlCanvas>(this))
{
    resize(50, 50);
}

TBevel::~TBevel() = default;

void TBevel::SetShape(TBevelShape value)
{
    FShape = value;
    update();
}

void TBevel::SetStyle(TBevelStyle value)
{
    FStyle = value;
    update();
}

void TBevel::paintEvent(QPaintEvent* e)
{
    Guard([&] {
        TControlPaint paint(*FCanvas, e);
        TCanvas& canvas = *FCanvas;
        // c1 is used for the upper or left line of a pair and c2 for the lower or right one, so
        // swapping them turns lowered into raised.
        const TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
        const TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
        const int w = width(), h = height();
        const auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
            canvas.Pen().SetColor(c);
            canvas.MoveTo(x1, y1);
            canvas.LineTo(x2, y2);
        };
        TRect r{0, 0, w, h};
        switch (FShape) {
        case bsBox:
            Frame3D(canvas, r, c1, c2, 1);
            break;
        case bsFrame: {
            // Two frames one pixel apart make a groove or ridge. The c2 frame has its lines at 1
            // and w - 1; the c1 frame, at 0 and w - 2, is drawn over it.
            TRect inner{1, 1, w, h};
            Frame3D(canvas, inner, c2, c2, 1);
            TRect outer{0, 0, w - 1, h - 1};
            Frame3D(canvas, outer, c1, c1, 1);
            break;
        }
        case bsTopLine:
            line(c1, 0, 0, w, 0);
            line(c2, 0, 1, w, 1);
            break;
        case bsBottomLine:
            // The pair takes the last two rows: 48 and 49 at a height of 50.
            line(c1, 0, h - 2, w, h - 2);
            line(c2, 0, h - 1, w, h - 1);
            break;
        case bsLeftLine:
            line(c1, 0, 0, 0, h);
            line(c2, 1, 0, 1, h);
            break;
        case bsRightLine:
            line(c1, w - 2, 0, w - 2, h);
            line(c2, w - 1, 0, w - 1, h);
            break;
        case bsSpacer:
            break;
        }
    });
}

// ---- TImage -------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent), FCanvas(std::make_unique<TControlCanvas>(this))
{
    resize(105, 105);
    FPicture.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage()
{
    // The handler captures this, and FPicture is destroyed only after this body, so it must not
    // call back into an image that is half gone.
    FPicture.OnChange = nullptr;
}

void TImage::SetStretch(bool value)
{
    FStretch = value;
    update();
}

void TImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    // Switching it on takes the current picture's size at once; switching it off keeps the size
    // reached so far.
    PictureChanged();
}

void TImage::SetCenter(bool value)
{
    FCenter = value;
    update();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the size alone, so the control does not shrink to nothing.
    if (FAutoSize && !FPicture.Empty())
        resize(FPicture.Width(), FPicture.Height());
    update();
}

void TImage::paintEvent(QPaintEvent* e)
{
    Guard([&] {
        if (FPicture.Empty())
            return;
        TControlPaint paint(*FCanvas, e);
        TCanvas& canvas = *FCanvas;
        // Stretch wins over Center. A centred picture larger than the control gets a negative
        // offset and loses both sides: 205 pixels in a width of 105 start at -50.
        if (FStretch) {
            canvas.StretchDraw({0, 0, width(), height()}, FPicture);
        } else if (FCenter) {
            canvas.Draw((width() - FPicture.Width()) / 2, (height() - FPicture.Height()) / 2, FPicture);
        } else {
            canvas.Draw(0, 0, FPicture);
        }
    });
}
