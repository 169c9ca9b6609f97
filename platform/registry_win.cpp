/*
 * Looks up strings and value names in the Windows registry, trying the 32-bit view of a key before
 * the native one. Single values go through ReadHiveString, which opens the key with Key and hands
 * the handle to QueryString; SystemRegistryView and ReadMachineString differ just in how the hive
 * is chosen. Failure comes back as an empty result, so a caller cannot tell a missing key from an
 * empty value. Nothing is kept between calls: a handle lives for one round of the loop over the
 * views.
 */
#include <windows.h>

#include "platform/registry.h"

namespace vexlor {
namespace {

// The 32-bit programs' view first, where the games' 32-bit installers write,
// then the native view.
constexpr REGSAM kViews[] = {KEY_WOW64_32KEY, 0};

std::string WithoutRoot(const std::string& keyPath) {
  const std::size_t start = keyPath.find_first_not_of('\\');
  return start == std::string::npos ? std::string() : keyPath.substr(start);
}

class Key {
 public:
  Key(const std::string& keyPath, REGSAM view, HKEY root = HKEY_LOCAL_MACHINE) {
    // A failed open leaves a null handle instead of raising, so users test get() first.
    // KEY_QUERY_VALUE is enough for reading a value, listing names and asking for the longest
    // name.
    if (::RegOpenKeyExA(root, WithoutRoot(keyPath).c_str(), 0, KEY_QUERY_VALUE | view, &key_) !=
        ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~Key() {
    if (key_) ::RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The string value; nothing when it is missing or of another type.
bool QueryString(HKEY key, const std::string& valueName, std::string& text) {
  std::string data(256, '\0');
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG result = ::RegQueryValueExA(key, valueName.c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &size);
    if (result == ERROR_MORE_DATA) {
      // The failed call has put the needed byte count into size. The value can grow again before
      // the next call, hence a loop and not a single retry.
      data.resize(size + 1);
      continue;
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    data.resize(size);
    // The stored size normally counts the final NUL, but a registry string may lack one; find then
    // gives npos and the data is taken whole.
    text = data.substr(0, data.find('\0'));
    return true;
  }
}

std::string ReadHiveString(HKEY root, const std::string& keyPath, const std::string& valueName) {
  for (const REGSAM view : kViews) {
    const Key key(keyPath, view, root);
    std::string text;
    // A value that is missing or not a string in the 32-bit view is looked up in the native view;
    // one that is present but empty ends the search.
    if (key.get() && QueryString(key.get(), valueName, text)) return text;
  }
  return {};
}

class SystemRegistryView : public RegistryView {
 public:
  std::string ReadString(RegistryHive hive, const std::string& keyPath,
                         const std::string& valueName) const override {
    return ReadHiveString(hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                          keyPath, valueName);
  }
  std::string NativePath(const std::string& windowsPath) const override { return windowsPath; }
  std::string Description() const override { return "the registry"; }
};

}  // namespace

std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) {
  return ReadHiveString(HKEY_LOCAL_MACHINE, keyPath, valueName);
}

std::function<std::string(const std::string&, const std::string&)> OpenMachineStringReader() {
  return [](const std::string& keyPath, const std::string& valueName) {
    return ReadMachineString(keyPath, valueName);
  };
}

std::vector<std::unique_ptr<RegistryView>> OpenRegistryViews(const std::string&, const std::string&) {
  std::vector<std::unique_ptr<RegistryView>> views;
  views.push_back(std::make_unique<SystemRegistryView>());
  return views;
}

std::vector<std::string> ListMachineValueNames(const std::string& keyPath) {
  for (const REGSAM view : kViews) {
    const Key key(keyPath, view);
    // The first view that has the key supplies the whole list; names from the two views are not
    // merged.
    if (!key.get()) continue;
    DWORD longest = 0;
    if (::RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return {};
    std::vector<std::string> names;
    // The reported length leaves out the NUL, for which RegEnumValueA needs room.
    std::string name(longest + 1, '\0');
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(name.size());
      const LONG result =
          ::RegEnumValueA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_MORE_DATA) {  // a value added meanwhile
        name.resize(name.size() * 2);
        // Cancels the loop's increment so that the same value is asked for again with the larger
        // buffer. At index 0 the unsigned wrap and the increment after it give 0 again.
        --index;
        continue;
      }
      if (result != ERROR_SUCCESS) break;
      names.push_back(name.substr(0, length));
    }
    return names;
  }
  return {};
}

std::string NativePathFromWindows(const std::string& windowsPath) { return windowsPath; }

}  // namespace vexlor
