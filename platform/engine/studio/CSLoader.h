// The engine's scene loader, reduced to what the game asks of it: the
// process-wide instance and whether a project node is being built. The
// state is real (set for the life of a ProjectNodeBuild scope); the loading
// of studio files is not part of this stand-in.
#pragma once

namespace cc {

class CSLoader {
public:
    static CSLoader* getInstance();
    // True while the loader builds a project node.
    static bool isCreatingProjectNode();

    // Marks a project-node build for its lifetime; nests.
    class ProjectNodeBuild {
    public:
        ProjectNodeBuild();
        ~ProjectNodeBuild();
        ProjectNodeBuild(const ProjectNodeBuild&) = delete;
        ProjectNodeBuild& operator=(const ProjectNodeBuild&) = delete;
    };

private:
    CSLoader() = default;
    static int s_projectNodeDepth;
};

} // namespace cc
