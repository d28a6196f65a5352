#pragma once

#include <memory>

// Root of the platform's reference types. Objects live in std::shared_ptr; weak
// references are std::weak_ptr. Types that hand out weak references to themselves are
// made by a static factory, never by a public constructor, so no constructor ever hands
// out `this`.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    virtual ~NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // A weak reference to this object typed as the derived class.
    template <class T> std::weak_ptr<T> weakAs() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    template <class T> std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

protected:
    NSObject() = default;
};
