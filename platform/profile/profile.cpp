#include "platform/profile/profile.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quarn::profile {

namespace {

std::string ConfigHome() {
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  return ".config";
}

QString KeyPath(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// A fresh QSettings per operation: its constructor syncs, which re-reads the
// file when another process has replaced it since we last looked.
class Store {
 public:
  explicit Store(const std::string& path) : settings_(QString::fromStdString(path), QSettings::IniFormat) {}
  QSettings& operator*() { return settings_; }
  QSettings* operator->() { return &settings_; }

 private:
  QSettings settings_;
};

std::optional<std::string> ReadText(const std::string& path, const std::string& section, const std::string& key) {
  Store store(path);
  const QVariant v = store->value(KeyPath(section, key));
  if (!v.isValid()) return std::nullopt;
  // A hand-edited value with unquoted commas reads as a list; give the text back.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", ")).toStdString();
  return v.toString().toStdString();
}

bool WriteValue(const std::string& path, const QString& keyPath, const QString* value) {
  // QSettings takes a lock file beside the store; the directory has to exist.
  if (!QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath())) return false;
  Store store(path);
  if (value)
    store->setValue(keyPath, *value);
  else
    store->remove(keyPath);
  // Under the lock: re-read what others wrote, merge ours, replace the file.
  store->sync();
  return store->status() == QSettings::NoError;
}

}  // namespace

Profile::Profile(std::string company, std::string application)
    : company_(std::move(company)), application_(std::move(application)) {}

std::string Profile::FilePath() const { return ConfigHome() + "/" + company_ + "/" + application_ + ".conf"; }

int32_t Profile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
  const std::optional<std::string> text = ReadText(FilePath(), section, key);
  if (!text) return fallback;
  return ParseInt(*text).value_or(fallback);
}

std::optional<std::string> Profile::GetString(const std::string& section, const std::string& key) const {
  return ReadText(FilePath(), section, key);
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& fallback) const {
  return GetString(section, key).value_or(fallback);
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int32_t value) {
  const QString text = QString::number(value);
  return WriteValue(FilePath(), KeyPath(section, key), &text);
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const QString text = QString::fromStdString(value);
  return WriteValue(FilePath(), KeyPath(section, key), &text);
}

bool Profile::Remove(const std::string& section, const std::string& key) {
  return WriteValue(FilePath(), KeyPath(section, key), nullptr);
}

std::optional<int32_t> ParseInt(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a '-' but no '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string ModuleStem(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).stem().string();
}

}  // namespace quarn::profile
