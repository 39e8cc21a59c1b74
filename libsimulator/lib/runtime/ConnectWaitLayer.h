// The wait screen of a development start: background, play button with its
// shine, this machine's IP address, the runtime and engine versions and a
// status line with the file being uploaded. Releasing a touch on the button
// starts the project's entry.
#pragma once

#include "2d/Layer.h"

namespace cc {
class Image;
class Label;
class Sprite;
class Touch;
} // namespace cc

class ConnectWaitLayer : public cc::Layer {
public:
    ConnectWaitLayer();
    ~ConnectWaitLayer() override;

    // Shows the upload server's latest file on the status line.
    void update(float dt) override;

    cc::Sprite* getButton() const { return _button; }
    cc::Sprite* getShine() const { return _shine; }
    cc::Label* getStatusLabel() const { return _statusLabel; }

private:
    bool isOnButton(cc::Touch* touch) const;

    cc::Image* _backgroundImage = nullptr;
    cc::Image* _buttonImage = nullptr;
    cc::Image* _shineImage = nullptr;
    cc::Sprite* _button = nullptr;     // a child
    cc::Sprite* _shine = nullptr;      // a child
    cc::Label* _statusLabel = nullptr; // a child
};
