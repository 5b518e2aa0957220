/*
 * Moves the call lists of events between JSON and memory, copies them into clones and fires them.
 * Reading checks each entry against the type registry straight away, but the target object is only
 * known by id at that point, so a deferred callback fills it in later. Until that callback has
 * run, a call has a method and no target, and firing it does nothing. Firing uses the resolved
 * target and method; the names kept beside them serve to write the list back.
 */
#include "platform/scene/event.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace nl::detail {

// Stops at the first error. Entries read before it stay filled in and the list keeps its full
// length, so a failed read leaves a partial list.
void ReadPersistentCalls(std::vector<PersistentCall>& calls, const Json& j, ReadContext& ctx, const std::string& path) {
    calls.clear();
    if (!j.is_array()) return ctx.Fail(path, "expected a list of calls, got " + JsonKind(j));
    calls.resize(j.size());  // sized once: deferred references point into the elements
    for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
        const Json& c = j[i];
        std::string p = ChildPath(path, i);
        if (!c.is_object() || !c.contains("target") || !c.contains("type") || !c.contains("method") ||
            !c["type"].is_string() || !c["method"].is_string()) {
            return ctx.Fail(p, "expected {\"target\": {\"ref\": ...}, \"type\": \"<component>\", \"method\": \"<operation>\"}");
        }
        // Refusing other keys makes a misspelt "argument" an error; ignored, it would turn a fixed
        // argument into the event's own value.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "type" && it.key() != "method" && it.key() != "argument")
                return ctx.Fail(ChildPath(p, it.key()), "unknown key \"" + it.key() + "\" for a call");
        PersistentCall& call = calls[i];
        call.typeName = c["type"].get<std::string>();
        call.methodName = c["method"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(call.typeName);
        if (!type) return ctx.Fail(ChildPath(p, "type"), "unknown component type \"" + call.typeName + "\"");
        call.method = type->FindMethod(call.methodName);
        if (!call.method) {
            std::string known;
            for (const auto& m : type->methods) known += (known.empty() ? "" : ", ") + m.name;
            return ctx.Fail(ChildPath(p, "method"), call.typeName + " has no operation \"" + call.methodName + "\"" +
                                                        (known.empty() ? "" : " (operations: " + known + ")"));
        }
        // Without this key the argument stays null, which InvokePersistent takes as "use the
        // event's value". An explicit null fits no kind and is refused.
        if (c.contains("argument")) {
            const Json& a = c["argument"];
            bool fits = false;
            switch (call.method->arg) {
                case MethodInfo::Arg::None: fits = false; break;
                // A whole number such as 2 fits both Int and Float, while 2.5 fits Float only.
                case MethodInfo::Arg::Int: fits = a.is_number_integer(); break;
                case MethodInfo::Arg::Float: fits = a.is_number(); break;
                case MethodInfo::Arg::Bool: fits = a.is_boolean(); break;
                case MethodInfo::Arg::String: fits = a.is_string(); break;
            }
            if (!fits) return ctx.Fail(ChildPath(p, "argument"), "does not fit the operation " + call.methodName);
            call.argument = a;
        }
        std::string id;
        if (!ReadReferenceId(c["target"], id, ctx, ChildPath(p, "target"))) return;
        if (id.empty()) return ctx.Fail(ChildPath(p, "target"), "a call needs a target object");
        // The callback outlives this loop, so it holds the element's address and its own copy of
        // the id.
        PersistentCall* slot = &call;
        ctx.DeferReference(id, ChildPath(p, "target"), [slot, type, id](GameObject* object, std::string& error) {
            Component* c = object->GetComponent(*type);
            if (!c) {
                error = "object \"" + id + "\" (" + object->name + ") has no " + type->name;
                return false;
            }
            slot->target = c;
            return true;
        });
    }
}

Json WritePersistentCalls(const std::vector<PersistentCall>& calls, WriteContext& ctx) {
    Json out = Json::array();
    for (const auto& c : calls) {
        Json j;
        // Only the object is referenced; the type name beside it picks the component again on
        // reading.
        j["target"] = c.target ? ctx.ReferenceTo(c.target->gameObject()) : Json(nullptr);
        j["type"] = c.typeName;
        j["method"] = c.methodName;
        if (!c.argument.is_null()) j["argument"] = c.argument;
        out.push_back(std::move(j));
    }
    return out;
}

void CopyPersistentCalls(std::vector<PersistentCall>& dst, const std::vector<PersistentCall>& src, const CopyContext& ctx) {
    dst = src;
    // The assignment above left the targets pointing at the original's components; this step
    // remaps them for the clone.
    for (size_t i = 0; i < src.size(); ++i) dst[i].target = ctx.Map(src[i].target.get());
}

void InvokePersistent(const PersistentCall& call, const Json& dynamicValue) {
    Component* target = call.target.get();
    // A control whose target is gone does nothing, as a disconnected wire would. A switched-off target
    // still answers: the operation is an ordinary call.
    if (!target || !call.method) return;
    // A fixed argument wins: with "argument" 2, a slider event carrying 0.4 still passes 2.
    call.method->invoke(target, call.argument.is_null() ? dynamicValue : call.argument);
}

}  // namespace nl::detail
