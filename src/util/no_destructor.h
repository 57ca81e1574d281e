// An object in static storage that is built on first use and never
// destroyed, so that it stays usable up to the process's last instruction.
#ifndef ACTIONNAME2TXT_UTIL_NO_DESTRUCTOR_H_
#define ACTIONNAME2TXT_UTIL_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

namespace a2t {

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_UTIL_NO_DESTRUCTOR_H_
