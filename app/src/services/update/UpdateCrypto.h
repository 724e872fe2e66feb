#pragma once

#include <QByteArray>
#include <QString>

namespace Varnel {

// Digests and signature checks of update files. Pure functions: safe on any
// thread at once.
class UpdateCrypto {
public:
    // 32 bytes, or empty when the file cannot be read.
    static QByteArray sha256File(const QString& path);
    static bool verifySha256(const QString& path, const QString& expectedHex);
    static QString bytesToHex(const QByteArray& bytes);
    static QByteArray hexToBytes(const QString& hex);
    // Pure Ed25519 over the message; false for a signature that is not 64
    // bytes or a key that is not 32.
    static bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
    // Exactly 64 hexadecimal digits.
    static bool isSha256Hex(const QString& text);
};

} // namespace Varnel
