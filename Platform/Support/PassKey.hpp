#pragma once

namespace detail {

// A key that only `T` can make. A member that takes `PassKey<T>` as its first
// parameter can be called from `T` alone, without making `T` a friend of the whole
// class:
//
//     class Layer {
//     public:
//         void setContents(detail::PassKey<Renderer>, Image image);
//     };
//     // inside Renderer:  layer.setContents({}, image);
//
// Prefer it to `friend class`: the grant is one named member, visible where it is
// declared, and the granted class sees nothing else.
template <class T> class PassKey {
    friend T;
    PassKey() = default;

public:
    PassKey(const PassKey&) = default;
    PassKey& operator=(const PassKey&) = delete;
};

} // namespace detail
