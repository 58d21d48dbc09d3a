// Window messages posted and sent to widgets.
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Forms.h"
#include "Messages.h"

namespace {

// A widget of its own that takes messages in event() without the table.
class Receiver : public QWidget {
public:
    std::vector<TMessage> Seen;

protected:
    // DispatchWindowMessage runs the callback for an event that carries a window message and
    // returns true, which ends the handling here. Other events must still reach QWidget, or the
    // widget would lose its ordinary behaviour.
    bool event(QEvent* e) override
    {
        if (DispatchWindowMessage(e, [this](TMessage& m) {
                // The copy is taken before Result is set, so Seen holds the message as it arrived.
                Seen.push_back(m);
                m.Result = m.WParam + m.LParam;
            }))
            return true;
        return QWidget::event(e);
    }
};

class TableReceiver : public QWidget, public TMessageTarget {
protected:
    // The short circuit hands an event to QWidget only when DispatchMessages returns false.
    bool event(QEvent* e) override { return DispatchMessages(e) || QWidget::event(e); }
};

TEST(PostMessage, DeliveredLaterInOrderWithItsParameters)
{
    struct Post {
        uint32_t Msg;
        intptr_t WParam, LParam;
    };
    // As a 64-bit intptr_t the long constant is -2147483648, so the third post carries both ends
    // of the signed 32-bit range. WM_KEYDOWN shows that a system message number travels the same
    // way as the WM_USER ones.
    const Post posts[] = {
        {WM_USER + 1, 0, 0},
        {WM_USER + 20, 7, -1},
        {WM_USER + 100, 0x7FFFFFFF, static_cast<intptr_t>(0xFFFFFFFF80000000ull)},
        {WM_KEYDOWN, 0x22, 0},
    };
    Receiver r;
    for (const Post& p : posts)
        EXPECT_TRUE(PostMessage(&r, p.Msg, p.WParam, p.LParam));
    EXPECT_TRUE(r.Seen.empty()) << "posted, not sent";
    Application->ProcessMessages();
    // An ASSERT, because the loop below indexes Seen by the count of posts.
    ASSERT_EQ(r.Seen.size(), std::size(posts));
    for (std::size_t i = 0; i < std::size(posts); ++i) {
        EXPECT_EQ(r.Seen[i].Msg, posts[i].Msg);
        EXPECT_EQ(r.Seen[i].WParam, posts[i].WParam);
        EXPECT_EQ(r.Seen[i].LParam, posts[i].LParam);
    }
}

TEST(PostMessage, NoTargetAndDestroyedTarget)
{
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 1, 2), 0);
    auto r = std::make_unique<Receiver>();
    PostMessage(r.get(), WM_USER + 3, 0, 0);
    // The message is still queued when its receiver dies, so the next pass must not reach the
    // freed widget.
    r.reset();
    Application->ProcessMessages(); // dropped with its target
}

TEST(SendMessage, DeliveredAtOnceAndAnswersTheResult)
{
    Receiver r;
    EXPECT_EQ(SendMessage(&r, WM_USER + 9, 40, 2), 42);
    ASSERT_EQ(r.Seen.size(), 1u);
    EXPECT_EQ(r.Seen[0].Msg, WM_USER + 9);
}

TEST(MessageTarget, HandlersByNumberAndOthersIgnored)
{
    TableReceiver t;
    std::vector<uint32_t> handled;
    t.SetMessageHandler(WM_USER + 1, [&](TMessage& m) { handled.push_back(m.Msg); });
    t.SetMessageHandler(WM_USER + 2, [&](TMessage& m) {
        handled.push_back(m.Msg);
        m.Result = 5;
    });
    PostMessage(&t, WM_USER + 2, 0, 0);
    PostMessage(&t, WM_USER + 3, 0, 0); // no handler
    PostMessage(&t, WM_USER + 1, 0, 0);
    Application->ProcessMessages();
    // Posted as 2, 3, 1: the number without a handler leaves no trace and the other two keep their
    // order.
    EXPECT_EQ(handled, (std::vector<uint32_t>{WM_USER + 2, WM_USER + 1}));
    EXPECT_EQ(SendMessage(&t, WM_USER + 2, 0, 0), 5);
    // Setting a null handler takes the number out again: the answer falls back to 0 and the list
    // stays at three entries, two posted and one sent.
    t.SetMessageHandler(WM_USER + 2, nullptr);
    EXPECT_EQ(SendMessage(&t, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(handled.size(), 3u);
}

TEST(MessageTarget, AHandlerMayPostToItsOwnWindow)
{
    TableReceiver t;
    int runs = 0;
    t.SetMessageHandler(WM_USER + 102, [&](TMessage& m) {
        // Runs 1 and 2 post again and run 3 does not, so the chain ends by itself.
        if (++runs < 3)
            PostMessage(&t, m.Msg, 0, 0);
    });
    PostMessage(&t, WM_USER + 102, 0, 0);
    // The test does not depend on whether one pass also takes messages posted during it. The limit
    // of 10 passes ends the loop if a repost gets lost.
    for (int i = 0; i < 10 && runs < 3; ++i)
        Application->ProcessMessages();
    EXPECT_EQ(runs, 3);
}

} // namespace
