/*
 * Finds the object under a screen point and delivers presses to its controls. Raycast picks the
 * topmost graphic and passes it to HandlerOf, which climbs to the nearest object with a handler.
 * Down, Up and Click go through Dispatch, which repeats that climb, so callers may pass a plain
 * child such as a label.
 */
#include "platform/ui/pointer_events.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace nl {

namespace {

// Disabled components count here, so a switched-off control still stops the climb in HandlerOf
// instead of letting its ancestor take the press.
bool HasHandler(const GameObject* go) {
    for (const auto& c : go->components())
        if (!c->destroyed() && (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<PointerHandler*>(c.get())))
            return true;
    return false;
}

// Each Selectable with its own handling, then each enabled PointerHandler.
template <class SelectableFn, class HandlerFn>
bool Dispatch(GameObject* target, SelectableFn onSelectable, HandlerFn onHandler, bool onlyInteractable = true) {
    target = PointerEvents::HandlerOf(target);
    if (!target || !target->activeInHierarchy()) return false;
    bool taken = false;
    for (Selectable* s : target->GetComponents<Selectable>())
        if (!onlyInteractable || s->IsInteractable()) {
            onSelectable(s);
            taken = true;
        }
    for (Component* c : target->GetComponents<Component>())
        if (auto* h = dynamic_cast<PointerHandler*>(c); h && c->isActiveAndEnabled()) {
            onHandler(h);
            taken = true;
        }
    return taken;
}

}  // namespace

GameObject* PointerEvents::HandlerOf(GameObject* object) {
    for (GameObject* go = object; go; go = go->transform()->parent() ? go->transform()->parent()->gameObject() : nullptr)
        if (HasHandler(go)) return go;
    return nullptr;
}

GameObject* PointerEvents::Raycast(Vector2 screen) {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    std::vector<Canvas*> roots;
    for (Canvas* c : engine->FindObjectsOfType<Canvas>(false))
        if (c->enabled() && c->isRootCanvas() && c->renderMode != CanvasRenderMode::WorldSpace) roots.push_back(c);
    // Highest sorting order first; among equals the later one is drawn on top.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    // Walks groups of equal sorting order, each from back to front. With orders 5, 5, 2 the first
    // group is i = 0, j = 2 and k visits 1, then 0; the next group starts at 2.
    for (size_t i = 0; i < roots.size();) {
        size_t j = i;
        while (j < roots.size() && roots[j]->sortingOrder == roots[i]->sortingOrder) ++j;
        for (size_t k = j; k-- > i;) {
            Canvas* canvas = roots[k];
            // Converted separately for each canvas, because canvasRect is in that canvas's own
            // layout units.
            Vector2 p = canvas->ScreenToCanvasPoint(screen);
            GameObject* hit = nullptr;
            for (Graphic* g : canvas->GetComponentsInChildren<Graphic>(false)) {
                if (!g->enabled() || !g->raycastTarget) continue;
                RectTransform* rt = g->rectTransform();
                if (rt && rt->canvasRect().Contains(p)) hit = g->gameObject();  // later in the hierarchy is on top
            }
            // The topmost graphic decides even when it has no handler: the result is then nullptr
            // and canvases below are not tried.
            if (hit) return HandlerOf(hit);
        }
        i = j;
    }
    return nullptr;
}

bool PointerEvents::Down(GameObject* target) {
    return Dispatch(target, [](Selectable* s) { s->HandlePointerDown(); }, [](PointerHandler* h) { h->OnPointerDown(); });
}

bool PointerEvents::Up(GameObject* target) {
    // Every control hears the release, so none stays held after it was switched off mid-press.
    return Dispatch(target, [](Selectable* s) { s->HandlePointerUp(); }, [](PointerHandler* h) { h->OnPointerUp(); },
                    false);
}

// Three separate dispatches, stored before they are combined so that || cannot skip one.
// Interactability is checked anew for the click, so a control that its own press listener disabled
// gets no click. Handlers have no click callback, yet an enabled one still counts as taking the
// event.
bool PointerEvents::Click(GameObject* target) {
    bool down = Down(target);
    bool up = Up(target);
    bool clicked = Dispatch(target, [](Selectable* s) { s->HandlePointerClick(); }, [](PointerHandler*) {});
    return down || up || clicked;
}

}  // namespace nl
