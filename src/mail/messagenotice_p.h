// Internal to the mail library: GMime's objects shared by the message reader and the mbox's
// message finder.
#pragma once

#include <gmime/gmime.h>

#include <memory>

namespace Mail {

template <typename T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

/// Sets GMime up once for the process; every user of GMime calls it first.
void InitGMime();

}  // namespace Mail
