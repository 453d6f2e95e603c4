/*
 * Owns one dlopen handle, which a move hands over and the destructor or a new Open releases. Open
 * and Symbol clear the loader's pending text and errno before their call, so what is kept after a
 * failure belongs to that call. A successful Symbol leaves an earlier error in place.
 */
#include "platform/DynLib.h"

#include <cerrno>
#include <dlfcn.h>
#include <utility>

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      errorNumber_(other.errorNumber_),
      errorText_(std::move(other.errorText_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        errorNumber_ = other.errorNumber_;
        errorText_ = std::move(other.errorText_);
    }
    return *this;
}

void DynamicLibrary::Failed() {
    // errno is taken first, since dlerror may change it; dlerror gives its text only once.
    errorNumber_ = errno;
    const char* text = ::dlerror();
    errorText_ = text ? text : "";
}

bool DynamicLibrary::Open(const std::string& name) {
    // The old library goes first, so a failed Open leaves none loaded.
    Close();
    ::dlerror();
    errno = 0;
    handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        Failed();
        return false;
    }
    errorNumber_ = 0;
    errorText_.clear();
    return true;
}

void* DynamicLibrary::Symbol(const char* name) {
    if (!handle_) {
        errorNumber_ = 0;
        errorText_ = "no library is loaded";
        return nullptr;
    }
    ::dlerror();
    errno = 0;
    void* address = ::dlsym(handle_, name);
    // A symbol may be null by right; only the loader's own text says it failed.
    if (const char* text = ::dlerror()) {
        errorNumber_ = errno;
        errorText_ = text;
        return nullptr;
    }
    return address;
}

void DynamicLibrary::Close() {
    if (handle_) ::dlclose(std::exchange(handle_, nullptr));
}
