#include "../support/Mouse.h"
#include "../support/Pixels.h"
#include "../update/UpdateTestSupport.h"
#include "editor/KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "editor/UpdateNotice.h"
#include "update/UserState.h"

// The update notice against a real feed served on 127.0.0.1.
namespace
{
    qvupdate::UpdatePill::Style style()
    {
        qvupdate::UpdatePill::Style s;
        s.pillColour = s.accentColour = juce::Colour (0xFFFF6A1A);
        s.pillTextColour = juce::Colours::white;
        s.cardColour = juce::Colour (0xFF1C1D1F);
        s.textColour = juce::Colour (0xFFE8DFC8);
        s.mutedColour = juce::Colour (0xFF9A9282);
        s.font = Kp::makeFont (Kp::plate, 11.0f, 0.0f);
        s.label = "UPDATE";
        return s;
    }

    std::string feedWith (const juce::String& version, bool critical, const juce::StringArray& notes, const juce::String& date = {})
    {
        juce::StringArray quoted;
        for (const auto& n : notes)
            quoted.add (juce::JSON::toString (n));
        return ("{ \"schema\": 1, \"products\": { \"kelvane\": { \"name\": \"Kelvane\", \"critical\": "
                + juce::String (critical ? "true" : "false") + ", \"date\": \"" + date + "\", \"notes\": ["
                + quoted.joinIntoString (", ") + "], \"linux\": { \"version\": \"" + version
                + "\", \"url\": \"/downloads/kelvane.deb\", \"sha256\": \"ABC\", \"size\": 1234 } } } }").toStdString();
    }

    // A window-sized parent for the pill, so the card has a top-level component to cover.
    struct Window : juce::Component
    {
        Window() { setSize (1040, 490); }
    };

    class Notice : public UpdateFolder
    {
    protected:
        // A pill in a window, after the service has fetched the feed the server holds.
        std::unique_ptr<qvupdate::UpdatePill> showPill (Window& window)
        {
            auto pill = std::make_unique<qvupdate::UpdatePill> ("kelvane", "1.3.1", style());
            pill->onVisibilityChanged = [this] { ++layouts; };
            window.addChildComponent (*pill);
            pill->setBounds (600, 20, 120, 20);
            auto service = qvupdate::Service::getShared();
            EXPECT_TRUE (waitForDelivery (*service));
            return pill;
        }

        static juce::Component* card (qvupdate::UpdatePill& pill) { return pill.getDetails(); }

        static juce::Button* button (juce::Component& panel, const juce::String& prefix)
        {
            for (auto* c : panel.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText().startsWith (prefix))
                    return b;
            return nullptr;
        }

        // The card's height, from the close key at its top right (card y + 6).
        static int cardHeight (juce::Component& panel)
        {
            auto* close = button (panel, juce::String::charToString ((juce::juce_wchar) 0x00D7));
            const int cardY = close->getY() - 6;
            return 2 * (panel.getHeight() / 2 - cardY);
        }

        static void pump (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

        int layouts = 0;
    };
}

TEST_F (Notice, ANewerVersionShowsThePillWithItsTooltip)
{
    server.respond ({ 200, feedWith ("1.4.0", false, { "Faster tube stage" }, "2027-01-20") });
    Window window;
    auto pill = showPill (window);
    EXPECT_TRUE (pill->isVisible());
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (pill->getTooltip(), "Kelvane 1.4.0 is available (you have 1.3.1). Click for details.");
    EXPECT_EQ (pill->getPreferredWidth(),
               juce::roundToInt (Kp::fontcompat::stringWidth (style().font.withHeight (12.4f), "UPDATE 1.4.0")) + 20);

    // Orange, with white text.
    const auto image = Pixels::paintComponent (*pill, 2.0f, juce::Colours::black);
    EXPECT_GT (Pixels::countPixels (image, [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 90 && c.getGreen() < 120; }), 500);
    EXPECT_GT (Pixels::countPixels (image, [] (juce::Colour c) { return c.getGreen() > 230 && c.getBlue() > 230; }), 20);

    // Another result that keeps it visible lays nothing out again.
    qvupdate::Service::getShared()->startCheck();
    ASSERT_TRUE (waitForDelivery (*qvupdate::Service::getShared()));
    EXPECT_EQ (layouts, 1);
}

TEST_F (Notice, TheSameOrAnOlderVersionShowsNothing)
{
    for (const char* version : { "1.3.1", "1.2.0" })
    {
        SCOPED_TRACE (version);
        server.respond ({ 200, feedWith (version, false, {}) });
        Window window;
        auto pill = showPill (window);
        EXPECT_FALSE (pill->isVisible());
        EXPECT_EQ (layouts, 0);
        EXPECT_EQ (pill->getPreferredWidth(),
                   juce::roundToInt (Kp::fontcompat::stringWidth (style().font.withHeight (12.4f), "UPDATE 0.0.0")) + 20);
        Mouse::click (*pill, { 10.0f, 10.0f });
        EXPECT_EQ (card (*pill), nullptr);
        pill.reset();
        folder.getChildFile ("feed.json").deleteFile();
    }
}

TEST_F (Notice, SkippingHidesTheVersionAcrossRunsUntilAHigherOne)
{
    server.respond ({ 200, feedWith ("1.4.0", false, { "Faster tube stage" }) });
    {
        Window window;
        auto pill = showPill (window);
        ASSERT_TRUE (pill->isVisible());
        Mouse::click (*pill, { 10.0f, 10.0f });
        ASSERT_NE (card (*pill), nullptr);
        EXPECT_EQ (card (*pill)->getBounds(), window.getLocalBounds());
        EXPECT_EQ (card (*pill)->getParentComponent(), &window);

        button (*card (*pill), "SKIP")->triggerClick();
        pump();
        EXPECT_FALSE (pill->isVisible());
        EXPECT_EQ (layouts, 2);
        EXPECT_EQ (card (*pill), nullptr);             // closed after the event
        EXPECT_TRUE (qvupdate::isSkipped ("kelvane", "1.4.0"));
    }
    {
        // A later run, with a new service reading the cache: still hidden.
        Window window;
        qvupdate::UpdatePill pill ("kelvane", "1.3.1", style());
        EXPECT_FALSE (pill.isVisible());
    }
    server.respond ({ 200, feedWith ("1.4.1", false, {}) });
    folder.getChildFile ("feed.json").deleteFile();
    Window window;
    auto pill = showPill (window);
    EXPECT_TRUE (pill->isVisible());
}

TEST_F (Notice, ACriticalReleaseCannotBeSkipped)
{
    qvupdate::skipVersion ("kelvane", "1.4.0");
    server.respond ({ 200, feedWith ("1.4.0", true, {}) });
    Window window;
    auto pill = showPill (window);
    ASSERT_TRUE (pill->isVisible());                   // an earlier skip does not hide it
    pill->openDetails();
    auto* panel = card (*pill);
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (button (*panel, "SKIP")->isVisible());
    auto* download = button (*panel, "DOWNLOAD 1.4.0");
    ASSERT_NE (download, nullptr);
    EXPECT_EQ (download->getWidth(), 340 - 28);        // the whole inner column
}

TEST_F (Notice, TheCloseKeyIsACrossOfTwoStrokes)
{
    // The card's typeface has no multiplication sign: drawn as text it came out as a dot.
    server.respond ({ 200, feedWith ("1.4.0", false, {}) });
    Window window;
    auto pill = showPill (window);
    pill->openDetails();
    ASSERT_NE (card (*pill), nullptr);
    auto* close = button (*card (*pill), juce::String::charToString ((juce::juce_wchar) 0x00D7));
    ASSERT_NE (close, nullptr);

    const float scale = 4.0f;
    const auto image = Pixels::paintComponent (*close, scale, juce::Colours::black);
    const auto lit = [&] (float x, float y) { return Pixels::luminance (image.getPixelAt ((int) (x * scale), (int) (y * scale))) > 60.0f; };
    const float cx = (float) close->getWidth() * 0.5f, cy = (float) close->getHeight() * 0.5f;
    // Lit along both diagonals through the centre, dark straight above, below and beside it.
    for (float d : { -2.5f, -1.5f, 0.0f, 1.5f, 2.5f })
    {
        EXPECT_TRUE (lit (cx + d, cy + d)) << d;
        EXPECT_TRUE (lit (cx + d, cy - d)) << d;
    }
    for (auto [dx, dy] : { std::pair { 0.0f, -2.5f }, { 0.0f, 2.5f }, { -2.5f, 0.0f }, { 2.5f, 0.0f } })
        EXPECT_FALSE (lit (cx + dx, cy + dy)) << dx << "," << dy;
}

TEST_F (Notice, CardHeightFollowsTheNotesAndTheWindow)
{
    struct Row { int notes, windowHeight, cardHeight; };
    for (const auto& row : { Row { 0, 490, 134 }, Row { 3, 490, 166 }, Row { 10, 490, 214 }, Row { 10, 200, 118 + 16 * 3 } })
    {
        SCOPED_TRACE (juce::String (row.notes) + " notes, " + juce::String (row.windowHeight));
        juce::StringArray notes;
        for (int i = 0; i < row.notes; ++i)
            notes.add ("Note " + juce::String (i + 1));
        server.respond ({ 200, feedWith ("1.4.0", false, notes) });
        folder.getChildFile ("feed.json").deleteFile();
        Window window;
        window.setSize (1040, row.windowHeight);
        auto pill = showPill (window);
        pill->openDetails();
        ASSERT_NE (card (*pill), nullptr);
        EXPECT_EQ (cardHeight (*card (*pill)), row.cardHeight);

        // The one note line (or the stand-in when there are none) is printed beside its bullet.
        const auto image = Pixels::paintComponent (*card (*pill), 1.0f, juce::Colours::black);
        const int cardTop = window.getHeight() / 2 - row.cardHeight / 2;
        const int noteRow = cardTop + 10 + 20 + 16 + 10 + 8;
        int bright = 0;
        for (int x = 360; x < 660; ++x)
            bright += Pixels::luminance (image.getPixelAt (x, noteRow)) > 100.0f ? 1 : 0;
        EXPECT_GT (bright, 3);
    }
}

TEST_F (Notice, EscapeAndAPressOutsideTheCardCloseIt)
{
    server.respond ({ 200, feedWith ("1.4.0", false, {}) });
    Window window;
    auto pill = showPill (window);

    pill->openDetails();
    auto* panel = card (*pill);
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    Mouse::click (*panel, { 520.0f, 245.0f });         // inside the card
    pump();
    EXPECT_NE (card (*pill), nullptr);
    EXPECT_TRUE (panel->isVisible());

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (card (*pill), nullptr);

    pill->openDetails();
    Mouse::click (*card (*pill), { 20.0f, 20.0f });    // on the dimmed window
    pump();
    EXPECT_EQ (card (*pill), nullptr);
    EXPECT_TRUE (pill->isVisible());
}

TEST_F (Notice, TheEditorPlacesThePillBesideTheFinishKeyAndEditorsShareOneService)
{
    server.respond ({ 200, feedWith ("1.4.0", false, {}) });
    KelvaneProcessor first, second;
    std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded()), b (second.createEditorIfNeeded());
    ASSERT_TRUE (waitForDelivery (*qvupdate::Service::getShared()));
    pump (100);
    EXPECT_EQ (server.requests(), 1);                   // one fetch for both windows

    for (auto* editor : { a.get(), b.get() })
    {
        auto& pill = dynamic_cast<KelvaneEditor&> (*editor).getUpdatePill();
        EXPECT_TRUE (pill.isVisible());
        const int w = std::max (pill.getPreferredWidth(), 96);
        EXPECT_EQ (pill.getBounds(), juce::Rectangle<int> (779 - w, 20, w, 20));
        EXPECT_EQ (pill.getParentComponent()->getChildren().getLast(), &pill);   // in front
    }
}
