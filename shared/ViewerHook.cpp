#include "ViewerHook.h"

#include <QEvent>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <set>

#include "C_html.h"
#include "TestHook.h"

namespace {

// Grid of the link search, in pixels: fine enough for a line of text.
constexpr int LinkStep = 3;

std::vector<THookLink> VisibleLinks(TqrvHTML& viewer)
{
    std::vector<THookLink> links;
    if (viewer.GetProcessing() || viewer.Layouting || !viewer.PaintPanel)
        return links;
    QWidget* panel = viewer.PaintPanel;
    QWidget* window = viewer.window();
    // The part of the panel inside the window; a point counts when a click
    // there reaches the panel (not the frame, a scroll bar or a form control)
    // and the hit test finds a link.
    const QRegion area = panel->visibleRegion() & panel->rect();
    const auto linkAt = [&](int x, int y, std::unique_ptr<TUrlTarget>& target) {
        const QPoint at = panel->mapTo(window, QPoint(x, y));
        return area.contains(QPoint(x, y)) && window->childAt(at) == panel && viewer.GetUrlAt(x, y, target);
    };
    std::set<std::string> seen;
    std::unique_ptr<TUrlTarget> target;
    const QRect bounds = area.boundingRect();
    for (int y = bounds.top() + 1; y <= bounds.bottom(); y += LinkStep)
        for (int x = bounds.left() + 1; x <= bounds.right(); x += LinkStep) {
            if (!linkAt(x, y, target) || seen.count(target->Href))
                continue;
            // A point a little inside the link where the hit test agrees.
            int px = x, py = y;
            std::unique_ptr<TUrlTarget> inner;
            if (linkAt(x + 1, y + 1, inner) && inner->Href == target->Href) {
                ++px;
                ++py;
            }
            seen.insert(target->Href);
            const QPoint at = panel->mapTo(window, QPoint(px, py));
            links.push_back({target->Href, at.x(), at.y()});
        }
    return links;
}

// Reports the first paint of each page once the paint is done.
class TPaintWatcher : public QObject {
public:
    TPaintWatcher(TqrvHTML& viewer, QObject* parent) : QObject(parent), FViewer(&viewer) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !FViewer)
            return false;
        TqrvHTML& v = *FViewer;
        if (v.GetProcessing() || v.Layouting || v.LoadCount == 0 || v.LoadCount == FPainted)
            return false;
        FPainted = v.LoadCount;
        QTimer::singleShot(0, this, [this] {
            if (FViewer)
                HookEvent({"painted", FViewer->CurrentFile});
        });
        return false;
    }

private:
    QPointer<TqrvHTML> FViewer;
    uint32_t FPainted = 0;
};

} // namespace

void RegisterViewerHook(TqrvHTML& viewer)
{
    if (!TestHookOn())
        return;
    QPointer<TqrvHTML> v(&viewer);
    THookViewer probe;
    probe.CurrentFile = [v] { return v ? v->CurrentFile : std::string(); };
    probe.PageTitle = [v] { return v ? v->PageTitle : std::string(); };
    probe.HistoryCount = [v] { return v ? v->HistoryFiles->Count() : 0; };
    probe.HistoryIndex = [v] { return v ? int(v->GetHistoryCurrent()) : 0; };
    probe.Processing = [v] { return v && v->GetProcessing(); };
    probe.Links = [v] { return v ? VisibleLinks(*v) : std::vector<THookLink>(); };
    RegisterHookViewer(std::move(probe));

    auto reported = std::make_shared<uint32_t>(0);
    TProcessingEvent previous = viewer.OnProcessing;
    viewer.OnProcessing = [previous, reported](TPageViewer& sender, bool on) {
        if (previous)
            previous(sender, on);
        if (on || sender.LoadCount == *reported)
            return;
        *reported = sender.LoadCount;
        HookEvent({"page", sender.CurrentFile, sender.PageTitle});
    };
    viewer.PaintPanel->installEventFilter(new TPaintWatcher(viewer, &viewer));
}
