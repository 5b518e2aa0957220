// Base of everything that lives in a scene (objects and their components) and the handle type that
// refers to them. A Ref reads as empty once its target is destroyed, so game code never holds a
// dangling pointer across frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace nl {

class Object;

// Shared between an object and every Ref to it. Single-threaded on purpose: scene objects belong to the
// main thread, so plain counters are enough and keep Ref copies cheap.
struct RefBlock {
    Object* target = nullptr;
    uint32_t refs = 0;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { Invalidate(); }

    // Unique for the life of the process; handy for logs and stable ordering.
    uint64_t instanceId() const { return instanceId_; }

    // True once the engine has destroyed the object (its memory may live on until the end of the frame).
    bool destroyed() const { return destroyed_; }

    RefBlock* AcquireRefBlock() const {
        if (!block_) {
            block_ = new RefBlock{const_cast<Object*>(this), 0};
        }
        ++block_->refs;
        return block_;
    }

protected:
    // Cuts every Ref to this object; called when the object is destroyed.
    void Invalidate() {
        destroyed_ = true;
        if (block_) {
            block_->target = nullptr;
            if (block_->refs == 0) delete block_;
            block_ = nullptr;
        }
    }

private:
    friend class Engine;
    static uint64_t NextInstanceId() {
        static uint64_t next = 0;
        return ++next;
    }
    mutable RefBlock* block_ = nullptr;
    uint64_t instanceId_ = NextInstanceId();
    bool destroyed_ = false;
};

inline void ReleaseRefBlock(RefBlock* b) {
    if (b && --b->refs == 0 && b->target == nullptr) delete b;
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : block_(p ? static_cast<const Object*>(p)->AcquireRefBlock() : nullptr) {}
    Ref(const Ref& o) : block_(o.block_) {
        if (block_) ++block_->refs;
    }
    Ref(Ref&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}
    ~Ref() { ReleaseRefBlock(block_); }

    Ref& operator=(const Ref& o) {
        if (this != &o) {
            if (o.block_) ++o.block_->refs;
            ReleaseRefBlock(block_);
            block_ = o.block_;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            ReleaseRefBlock(block_);
            block_ = std::exchange(o.block_, nullptr);
        }
        return *this;
    }
    Ref& operator=(T* p) { return *this = Ref(p); }
    Ref& operator=(std::nullptr_t) {
        ReleaseRefBlock(block_);
        block_ = nullptr;
        return *this;
    }

    T* get() const { return block_ && block_->target ? static_cast<T*>(block_->target) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    RefBlock* block_ = nullptr;
};

}  // namespace nl
