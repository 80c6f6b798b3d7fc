#pragma once

#include "update/UpdateService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qvupdate
{
    // The small pill that appears on the faceplate when a newer release of this product is on
    // offer. Clicking it opens a card over the whole window with the release's notes and
    // download, skip and close buttons. It shows and hides itself as offers come and go.
    class UpdatePill : public juce::Component,
                       public juce::SettableTooltipClient,
                       private Service::Listener
    {
    public:
        struct Style
        {
            juce::Colour pillColour, pillTextColour, cardColour, textColour, mutedColour, accentColour;
            juce::Font font;
            float cornerRadius = 3.0f;
            juce::String label;
        };

        UpdatePill (juce::String productId, juce::String currentVersion, Style style);
        ~UpdatePill() override;

        // Recomputes the offer and shows or hides the pill.
        void refresh();
        // Opens the details card over the top-level component, as a click on the pill does.
        void openDetails();
        int getPreferredWidth() const;

        const Offer& getOffer() const noexcept { return offer; }
        // The open details card, if any (a child of the top-level component).
        juce::Component* getDetails() const noexcept { return details.get(); }

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void mouseUp (const juce::MouseEvent& e) override;

        // Called when the pill shows or hides itself.
        std::function<void()> onVisibilityChanged;

    private:
        void updateInfoChanged() override { refresh(); }

        juce::String productId, currentVersion;
        Style style;
        Offer offer;
        std::shared_ptr<Service> service;
        std::unique_ptr<juce::Component> details;
    };
}
