// Whether the engine's scene loader is building a project node right now.
#pragma once

class CheckCSLoaderState {
public:
    static bool isCreatingProjectNode();
};
