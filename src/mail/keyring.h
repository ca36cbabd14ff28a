// The desktop's keyring (the Secret Service, KWallet, the macOS Keychain, the Windows
// Credential Store) through QtKeychain, for the passwords of mailboxes.
#pragma once

#include <QString>

#include <optional>

namespace Mail {

/// The password kept for `key`; nothing when none is kept or no keyring answers, so that the
/// next place for a password is tried.
std::optional<QString> KeyringPassword(const QString& key);

/// Keeps `password` for `key`; false, with the keyring's reason, when it cannot.
bool KeepInKeyring(const QString& key, const QString& password, QString* error);

}  // namespace Mail
