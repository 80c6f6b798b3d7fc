#include "Widget.h"

namespace Kp
{
Widget::Widget (Look& l) : look (&l)
{
    look->addChangeListener (this);
}

Widget::~Widget()
{
    look->removeChangeListener (this);
}

void Widget::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
}
