#pragma once
// Loading a shared library at run time and finding its functions by name.
// A failure keeps the system's error number (errno) and the loader's own
// text, so that the messages built of them can name both.
#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    //! Unloads the library when it is loaded.
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    //! Loads the library with every symbol resolved now. A bare name follows
    //! the loader's search (the program's run path first); a name with a "/"
    //! is that file. False, with the error kept, when it cannot be loaded.
    bool Open(const std::string& name);
    //! The address of an exported symbol; nullptr (error kept) when missing.
    void* Symbol(const char* name);
    //! Symbol as a function pointer of the given type.
    template <class F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }
    //! Unloads the library; nothing when none is loaded.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    //! errno as the last failing call left it (0 when it left none).
    int ErrorNumber() const { return errorNumber_; }
    //! The loader's text of the last failure, empty when there was none.
    const std::string& ErrorText() const { return errorText_; }

private:
    void Failed();

    void* handle_ = nullptr;
    int errorNumber_ = 0;
    std::string errorText_;
};
