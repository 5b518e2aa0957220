// Declaring and registering component types.
//
//   class Foo : public Behaviour {
//       NL_COMPONENT(Foo, Behaviour)
//   public:
//       float speed = 3;  ///< m/s
//       static void Reflect(nl::TypeBuilder<Foo>& t) { t.Field("speed", &Foo::speed); }
//   };
//   NL_REGISTER_COMPONENT(Foo, 0)   // in foo.cpp; the number is the execution order (lower runs first)
#pragma once

#include "platform/scene/reflection.h"

#define NL_COMPONENT(T, BaseT)                                                          \
public:                                                                                 \
    using Super = BaseT;                                                                \
    static const ::nl::TypeInfo& StaticType();                                          \
    const ::nl::TypeInfo& GetType() const override { return T::StaticType(); }          \
                                                                                        \
private:

#define NL_REGISTER_COMPONENT_IMPL(T, ORDER, ABSTRACT)                                  \
    const ::nl::TypeInfo& T::StaticType() {                                             \
        static const ::nl::TypeInfo* info = ::nl::BuildTypeInfo<T>(#T, ORDER, ABSTRACT); \
        return *info;                                                                   \
    }                                                                                   \
    namespace {                                                                         \
    [[maybe_unused]] const bool nlRegistered_##T = (T::StaticType(), true);             \
    }

#define NL_REGISTER_COMPONENT(T, ORDER) NL_REGISTER_COMPONENT_IMPL(T, ORDER, false)
#define NL_REGISTER_ABSTRACT_COMPONENT(T) NL_REGISTER_COMPONENT_IMPL(T, 0, true)
