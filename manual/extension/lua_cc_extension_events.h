// The payloads of the extension bridges' handler kinds, pushed to their
// handlers by the functions that registerExtensionEventKinds files.
#pragma once

namespace cc {
class Ref;
} // namespace cc

// 21-26 scroll and table view: the cell (kinds 23-26).
struct TableViewEventPayload {
    cc::Ref* cell;
};

// 31-34 assets manager: the progress or error code.
struct AssetsManagerEventPayload {
    int value;
};

// Files the pushers of kinds 21-26 and 31-34 (done by the extension module's
// registration).
void registerExtensionEventKinds();
