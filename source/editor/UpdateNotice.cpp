#include "UpdateNotice.h"
#include "update/UserState.h"

#include "widgets/Fonts.h"

namespace qvupdate
{
namespace
{
    juce::Font sized (const juce::Font& font, float height, bool plain = false)
    {
        auto f = font.withHeight (height);
        return plain ? f.withStyle (juce::Font::plain) : f;
    }

    class FlatButton : public juce::Button
    {
    public:
        FlatButton (const juce::String& text, juce::Colour fillColour, juce::Colour textColourToUse,
                    const juce::Font& fontToUse, float radius)
            : juce::Button (text), fill (fillColour), textColour (textColourToUse), font (fontToUse), cornerRadius (radius)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override
        {
            const auto f = down ? fill.darker (0.2f) : highlighted ? fill.brighter (0.12f) : fill;
            const juce::Rectangle<float> area (0.5f, 0.5f, (float) std::max (getWidth() - 1, 0), (float) std::max (getHeight() - 1, 0));
            if (f.getAlpha() == 0)
            {
                g.setColour (textColour.withAlpha (highlighted ? 0.55f : 0.3f));
                g.drawRoundedRectangle (area, cornerRadius, 1.0f);
            }
            else
            {
                g.setColour (f);
                g.fillRoundedRectangle (area, cornerRadius);
            }
            g.setColour (textColour);
            if (drawsCross)
            {
                // Two strokes: the card's typeface has no multiplication sign.
                const auto c = area.getCentre();
                const float arm = std::min (3.5f, 0.22f * std::min (area.getWidth(), area.getHeight()));
                g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, 1.4f);
                g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, 1.4f);
                return;
            }
            g.setFont (font);
            g.drawFittedText (getButtonText(), { 6, 0, std::max (getWidth() - 12, 0), std::max (getHeight(), 0) },
                              juce::Justification::centred, 1, 0.8f);
        }

        // A close key: named by the multiplication sign, drawn as a cross.
        bool drawsCross = false;

    private:
        juce::Colour fill, textColour;
        juce::Font font;
        float cornerRadius;
    };

    class DetailsPanel : public juce::Component
    {
    public:
        DetailsPanel (const Offer& offerToShow, const juce::String& currentVersion, const UpdatePill::Style& styleToUse,
                      std::function<void()> closed, std::function<void()> skipped)
            : offer (offerToShow), style (styleToUse), onClose (std::move (closed)), onSkipped (std::move (skipped)),
              downloadButton ("DOWNLOAD " + offer.version, style.accentColour, style.pillTextColour, style.font, style.cornerRadius),
              skipButton ("SKIP THIS VERSION", juce::Colour (0x00000000), style.mutedColour, style.font, style.cornerRadius),
              closeButton (juce::String::charToString ((juce::juce_wchar) 0x00D7), juce::Colour (0x00000000), style.mutedColour,
                           style.font, style.cornerRadius)
        {
            title = offer.name + " " + offer.version + " is available";
            subtitle = "You have " + currentVersion;
            if (offer.date.isNotEmpty())
                subtitle << "  " << juce::String::charToString ((juce::juce_wchar) 0x00B7) << "  released " << offer.date;
            lines = offer.notes;
            if (lines.isEmpty())
                lines.add ("Fixes and improvements.");

            closeButton.setTooltip ("Close");
            closeButton.drawsCross = true;
            for (auto* b : { &downloadButton, &skipButton, &closeButton })
                addAndMakeVisible (b);
            skipButton.setVisible (! offer.critical);
            setWantsKeyboardFocus (true);

            downloadButton.onClick = [this] {
                juce::URL (offer.url).launchInDefaultBrowser();
                dismiss();
            };
            skipButton.onClick = [this] {
                skipVersion (offer.productId, offer.version);
                if (onSkipped)
                    onSkipped();
                dismiss();
            };
            closeButton.onClick = [this] { dismiss(); };
        }

        void dismiss()
        {
            setVisible (false);
            auto closed = onClose;
            juce::MessageManager::callAsync ([closed] { if (closed) closed(); });
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            const auto mods = key.getModifiers();
            if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
            {
                dismiss();
                return true;
            }
            return false;
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            if (! card.contains (e.getPosition()))
                dismiss();
        }

        void resized() override
        {
            const int w = getWidth(), h = getHeight();
            shownLines = std::min (std::min (std::max ((h - 138) / 16, 1), 6), lines.size());
            const int cw = std::min (w - 20, 340), ch = std::min (h - 20, 16 * shownLines + 118);
            card = { w / 2 - cw / 2, h / 2 - ch / 2, cw, ch };

            closeButton.setBounds (card.getX() + cw - 30, card.getY() + 6, 24, 20);
            const int x0 = card.getX() + 14, iw = std::max (cw - 28, 0);
            const int rh = std::min (std::max (ch - 20, 0), 26);
            const int rowTop = card.getY() + std::max (ch - 20, 0) + 10 - rh;
            const int dw = skipButton.isVisible() ? std::min (iw / 2, 160) : iw;
            downloadButton.setBounds (x0, rowTop, dw, rh);
            const int gap = std::min (iw - dw, 8);
            skipButton.setBounds (x0 + dw + gap, rowTop, iw - dw - gap, rh);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 115));
            const auto cw = (float) card.getWidth(), ch = (float) card.getHeight();
            const auto cx = (float) card.getX(), cy = (float) card.getY();
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
            g.fillRoundedRectangle (cx - 2.0f, cy + 1.0f, std::max (cw + 4.0f, 0.0f), std::max (ch + 4.0f, 0.0f), style.cornerRadius + 4.0f);
            g.setColour (style.cardColour);
            g.fillRoundedRectangle (card.toFloat(), style.cornerRadius + 2.0f);
            g.setColour (style.accentColour);
            g.fillRoundedRectangle (cx, cy, 4.0f, ch, 2.0f);

            const int x0 = card.getX() + 14, iw = std::max (card.getWidth() - 28, 0);
            int y = card.getY() + 10, r = std::max (card.getHeight() - 20, 0);

            g.setColour (style.textColour);
            g.setFont (sized (style.font, 13.5f));
            g.drawFittedText (title, { x0, y, std::max (iw - 22, 0), std::min (r, 20) }, juce::Justification::centredLeft, 1, 0.7f);
            y += std::min (r, 20);
            r -= std::min (r, 20);

            g.setColour (style.mutedColour);
            g.setFont (sized (style.font, 10.0f, true));
            g.drawFittedText (subtitle, { x0, y, iw, std::min (r, 16) }, juce::Justification::centredLeft, 1, 0.8f);
            const int afterSubtitle = std::min (r, 16);
            y += afterSubtitle;
            r -= afterSubtitle;
            const int gap = std::min (r, 10);
            y += gap;
            r -= gap;

            if (shownLines < 1)
                return;
            g.setFont (sized (style.font, 11.0f, true));
            const int b = std::min (iw, 10);
            for (int i = 0; i < shownLines; ++i)
            {
                const int h = std::min (r, 16);
                g.setColour (style.accentColour);
                g.fillEllipse ((float) x0 + (float) (b - 4) / 2.0f, (float) y + (float) (h - 4) / 2.0f, 4.0f, 4.0f);
                g.setColour (style.textColour.withAlpha ((juce::uint8) 230));
                g.drawFittedText (lines[i], { x0 + b, y, iw - b, h }, juce::Justification::centredLeft, 1, 0.7f);
                y += h;
                r -= h;
            }
        }

        int getShownLines() const noexcept { return shownLines; }
        juce::Rectangle<int> getCard() const noexcept { return card; }

    private:
        Offer offer;
        UpdatePill::Style style;
        std::function<void()> onClose, onSkipped;
        juce::String title, subtitle;
        juce::StringArray lines;
        int shownLines = 0;
        juce::Rectangle<int> card;
        FlatButton downloadButton, skipButton, closeButton;
    };
}

UpdatePill::UpdatePill (juce::String product, juce::String version, Style styleToUse)
    : productId (std::move (product)), currentVersion (std::move (version)), style (std::move (styleToUse))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
    service = Service::getShared();
    service->addListener (this);
    service->checkIfDue();
    refresh();
}

UpdatePill::~UpdatePill()
{
    service->removeListener (this);
    details.reset();
    service.reset();
}

void UpdatePill::refresh()
{
    const bool wasVisible = isVisible();
    offer = service->offerFor (productId, currentVersion);
    if (offer.isValid())
        setTooltip (offer.name + " " + offer.version + " is available (you have " + currentVersion + "). Click for details.");
    setVisible (offer.isValid());
    repaint();
    if (wasVisible != isVisible() && onVisibilityChanged)
        onVisibilityChanged();
}

int UpdatePill::getPreferredWidth() const
{
    const auto text = style.label + " " + (offer.isValid() ? offer.version : juce::String ("0.0.0"));
    return juce::roundToInt (Kp::fontcompat::stringWidth (style.font.withHeight (12.4f), text)) + 20;
}

void UpdatePill::paint (juce::Graphics& g)
{
    if (! offer.isValid())
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float inner = std::max (h - 1.0f, 0.0f);
    g.setColour (isMouseOver() ? style.pillColour.brighter (0.15f) : style.pillColour);
    g.fillRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), inner, std::min (0.5f * inner, style.cornerRadius));

    g.setColour (style.pillTextColour);
    g.setFont (style.font.withHeight (juce::jlimit (0.1f, 10000.0f, std::min (0.62f * inner, style.font.getHeight()))));
    g.drawFittedText (style.label + " " + offer.version, { 4, 0, std::max (getWidth() - 8, 0), std::max (getHeight(), 0) },
                      juce::Justification::centred, 1, 0.7f);
}

void UpdatePill::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight() && offer.isValid())
        openDetails();
}

void UpdatePill::openDetails()
{
    auto* top = getTopLevelComponent();
    if (top == this || getParentComponent() == nullptr || ! offer.isValid())
        return;

    juce::Component::SafePointer<UpdatePill> self (this);
    auto panel = std::make_unique<DetailsPanel> (
        offer, currentVersion, style,
        [self] { if (self != nullptr) self->details.reset(); },
        [self] { if (self != nullptr) self->refresh(); });
    panel->setVisible (true);
    top->addChildComponent (*panel);
    panel->setBounds (top->getLocalBounds());
    panel->toFront (true);
    details = std::move (panel);
}
}
