// A loaded scene: its name and its root objects in hierarchy order.
#pragma once

#include <string>
#include <vector>

namespace nl {

class GameObject;

class Scene {
public:
    std::string name;
    std::string path;  // file it was loaded from, empty for scenes made in code

    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    // Objects of a scene that is still being built receive no lifecycle calls and are not found.
    bool isLoaded() const { return loaded_; }

private:
    friend class Engine;
    friend class SceneFileReader;
    friend class Transform;
    friend class SceneManager;
    std::vector<GameObject*> roots_;
    bool loaded_ = false;
};

}  // namespace nl
