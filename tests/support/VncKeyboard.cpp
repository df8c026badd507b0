/*
 * Acts as a VNC viewer with just enough RFB for keys. connectTo runs the version, security and
 * init handshake over one socket, blocking at most kWaitMs at each read. typeKey then sends a
 * key-down and a key-up message. Any timeout or unexpected answer makes the step return false, and
 * typeKey sends nothing until a handshake has completed.
 */
#include "VncKeyboard.h"

#include <QHostAddress>
#include <QtEndian>

namespace {
constexpr int kWaitMs = 5000;
constexpr quint32 kSecurityNone = 1;
constexpr quint8 kKeyEvent = 4;
} // namespace

bool VncKeyboard::readExactly(char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // Blocks for data only when none is buffered. A timeout at any point fails the whole read.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(kWaitMs))
            return false;
        const qint64 n = m_socket.read(data + done, size - done);
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

bool VncKeyboard::connectTo(quint16 port)
{
    m_connected = false;
    m_socket.abort();
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(kWaitMs))
        return false;

    // Protocol version: answer with the server's own.
    char version[12];
    if (!readExactly(version, sizeof version) || qstrncmp(version, "RFB ", 4) != 0)
        return false;
    m_socket.write(version, sizeof version);
    // The minor number sits in bytes 8 to 10 of the version, so "RFB 003.008\n" gives 8. Below 7
    // the server names the security type itself; from 7 on it offers a list for the client to pick
    // from.
    const int minor = QByteArray(version + 8, 3).toInt();

    // Security: the VNC platform asks for none.
    if (minor < 7) {
        char type[4];
        if (!readExactly(type, 4) || qFromBigEndian<quint32>(type) != kSecurityNone)
            return false;
    } else {
        char count = 0;
        if (!readExactly(&count, 1) || count == 0)
            return false;
        QByteArray types(static_cast<quint8>(count), Qt::Uninitialized);
        if (!readExactly(types.data(), types.size()) || !types.contains(char(kSecurityNone)))
            return false;
        const char none = char(kSecurityNone);
        m_socket.write(&none, 1);
        // Only from minor 8 on does the server confirm the choice with a result, and 0 means
        // success.
        if (minor >= 8) {
            char result[4];
            if (!readExactly(result, 4) || qFromBigEndian<quint32>(result) != 0)
                return false;
        }
    }

    // Client init (shared), then the server's description of its screen, which is skipped.
    const char shared = 1;
    m_socket.write(&shared, 1);
    char init[24];
    if (!readExactly(init, sizeof init))
        return false;
    // The last four bytes of the server init give the length of the desktop name that follows. The
    // name is read and dropped.
    QByteArray name(qFromBigEndian<quint32>(init + 20), Qt::Uninitialized);
    if (!readExactly(name.data(), name.size()))
        return false;
    m_connected = m_socket.waitForBytesWritten(kWaitMs) || m_socket.bytesToWrite() == 0;
    return m_connected;
}

bool VncKeyboard::sendKeyEvent(quint32 keysym, bool down)
{
    char message[8] = {char(kKeyEvent), char(down ? 1 : 0), 0, 0, 0, 0, 0, 0};
    qToBigEndian(keysym, message + 4);
    if (m_socket.write(message, sizeof message) != sizeof message)
        return false;
    return m_socket.waitForBytesWritten(kWaitMs) || m_socket.bytesToWrite() == 0;
}

bool VncKeyboard::typeKey(quint32 keysym)
{
    return m_connected && sendKeyEvent(keysym, true) && sendKeyEvent(keysym, false);
}
