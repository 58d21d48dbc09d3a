// Helpers of the viewer-control tests: a viewer with the fixed-metric
// measurer, pages written into a temporary folder, mouse and key events, and
// where a laid-out character lies on the panel.
//
// With the fixed metrics the default 12-point font is 16 pixels high:
// lower-case letters advance 10, blanks 6, capitals 12; a text line is 19
// high; a glyph is a solid block from 2 pixels below the line's text top to
// its baseline.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "C_html.h"
#include "DocModel.h"
#include "DosPath.h"
#include "Graphics.h"
#include "TextMeasure.h"
#include "ViewerBase.h"
#include "VisualCheck.h"

// A viewer whose protected steps a test can reach, and which records every
// pixel scroll it asks the platform for.
class TestViewer : public TqrvHTML {
public:
    using TPageViewer::FollowLink;
    using TPageViewer::LayoutDocument;
    using TPageViewer::LayoutScrollBars;
    using TPageViewer::LoadDocument;
    using TPageViewer::Relayout;

    struct TScroll {
        int Dx, Dy;
    };
    std::vector<TScroll> Scrolls;
    bool RecordOnly = false;

protected:
    void ScrollPanel(int dx, int dy) override
    {
        Scrolls.push_back({dx, dy});
        if (!RecordOnly)
            TqrvHTML::ScrollPanel(dx, dy);
    }
};

class ViewerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }

    ViewerFixture() : Scope(Measurer)
    {
        EXPECT_TRUE(Dir.isValid());
        V = std::make_unique<TestViewer>();
        V->resize(400, 300);
    }
    ~ViewerFixture() override
    {
        V.reset();
        QApplication::processEvents();
    }

    // Writes the file (host path Dir/Name) and answers its DOS form.
    std::string Write(const std::string& name, const std::string& text)
    {
        const QString path = Dir.filePath(QString::fromStdString(name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return HostToDosPath(path.toStdString());
    }
    std::string DosDir() const { return HostToDosPath(Dir.path().toStdString()) + "\\"; }

    // Shows the viewer as an active window with the focus.
    void ShowFocused()
    {
        V->show();
        V->activateWindow();
        QApplication::setActiveWindow(V.get());
        V->setFocus();
        QApplication::processEvents();
    }
    // Paints the viewer once (hit tests answer from the drawn positions).
    QImage Paint() { return V->grab().toImage(); }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(p);
        QMouseEvent e(type, local, V->PaintPanel->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(V->PaintPanel, &e);
    }
    void Press(QPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void Drag(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void Hover(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void Key(uint16_t vk)
    {
        uint16_t key = vk;
        V->HandleKeyDown(key, 0);
    }

    // The first text block of the document.
    TSection* FirstText() const
    {
        for (int i = 0; i < V->Document->Count(); ++i)
            if (auto* s = dynamic_cast<TSection*>(V->Document->Block(i)); s && s->CharCount > 0)
                return s;
        return nullptr;
    }
    // A panel point inside the glyph of block position Pos (after a paint).
    QPoint CharPoint(const TSection& s, int32_t pos) const
    {
        int32_t top = s.PaintTop;
        int32_t p = pos;
        for (int i = 0; i < s.TextLines.Count(); ++i) {
            const LineRec* line = s.TextLines.At<LineRec>(i);
            if (p < line->Length) {
                const int32_t start = static_cast<int32_t>(line->Start - s.TextBuffer.get());
                TCanvas& c = V->PaintPanel->Canvas();
                const int32_t x = line->DrawX + s.MeasureText(c, start, p, false);
                return QPoint(x + 2,
                              top + line->SpaceAbove + line->TextHeight / 2 - 1 - V->Document->ScrollY);
            }
            top += line->SpaceAbove + line->TextHeight + line->SpaceBelow;
            p -= line->Length;
        }
        ADD_FAILURE() << "no character " << pos;
        return {};
    }
    // The pixel of the grabbed viewer at a panel point.
    static QRgb PanelPixel(const QImage& viewer, const TestViewer& v, QPoint p)
    {
        return viewer.pixel(v.PaintPanel->x() + p.x(), v.PaintPanel->y() + p.y());
    }
    static QRgb Rgb(TColor c) { return ToQColor(ColorToRGB(c)).rgb(); }

    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    QTemporaryDir Dir;
    std::unique_ptr<TestViewer> V;
};

// A page of N paragraphs, each of a few words.
inline std::string Paragraphs(int n, const std::string& prefix = "Para")
{
    std::string s = "<html><body>";
    for (int i = 1; i <= n; ++i)
        s += "<p><a name=\"" + prefix + std::to_string(i) + "\">" + prefix + " " + std::to_string(i) +
            "</a> some words of text in a line.\n";
    return s + "</body></html>";
}
