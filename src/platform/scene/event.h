// Events that scene controls raise (a click, a new slider value). Listeners come from code
// (AddListener) or from the scene file as persistent calls of named operations:
//   "onClick": [{"target": {"ref": "raceUI"}, "type": "RaceUI", "method": "PauseRace"}]
//   "onValueChanged": [{"target": {"ref": "menu"}, "type": "MenuManager", "method": "SetVolume"}]
//   a fixed argument: {"target": ..., "type": ..., "method": "SelectTrack", "argument": 2}
// A persistent call without a fixed argument passes the event's own value when the operation takes one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/reflection.h"

namespace nl {

struct PersistentCall {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    std::string typeName, methodName;
    Json argument;  // null: none given
};

namespace detail {
void ReadPersistentCalls(std::vector<PersistentCall>& calls, const Json& j, ReadContext& ctx, const std::string& path);
Json WritePersistentCalls(const std::vector<PersistentCall>& calls, WriteContext& ctx);
void CopyPersistentCalls(std::vector<PersistentCall>& dst, const std::vector<PersistentCall>& src, const CopyContext& ctx);
void InvokePersistent(const PersistentCall& call, const Json& dynamicValue);
template <class T>
Json ToJsonValue(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) return Json(v);
    else return Json();
}
}  // namespace detail

template <class... Args>
class Event {
    static_assert(sizeof...(Args) <= 1, "events carry at most one value");

public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners_.clear(); }  // persistent calls stay, as in the scene
    size_t listenerCount() const { return listeners_.size() + persistent.size(); }

    void Invoke(Args... args) {
        Json value;
        if constexpr (sizeof...(Args) == 1) value = detail::ToJsonValue(args...);
        // Copies: a listener may add or remove listeners.
        auto calls = persistent;
        for (const auto& call : calls) detail::InvokePersistent(call, value);
        auto listeners = listeners_;
        for (auto& [id, fn] : listeners)
            if (fn) fn(args...);
    }

    std::vector<PersistentCall> persistent;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 0;
};

template <class... Args>
struct FieldTraits<Event<Args...>> {
    static std::string Name() { return "event"; }
    static void Read(Event<Args...>& e, const Json& j, ReadContext& ctx, const std::string& path) {
        detail::ReadPersistentCalls(e.persistent, j, ctx, path);
    }
    static Json Write(const Event<Args...>& e, WriteContext& ctx) { return detail::WritePersistentCalls(e.persistent, ctx); }
    static void Copy(Event<Args...>& dst, const Event<Args...>& src, const CopyContext& ctx) {
        detail::CopyPersistentCalls(dst.persistent, src.persistent, ctx);
    }
};

}  // namespace nl
