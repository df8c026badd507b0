#pragma once

#include <QTcpSocket>

// A keyboard for a program that runs on Qt's VNC platform (QT_QPA_PLATFORM=vnc:port=N): it
// connects as a VNC viewer and types keys into the program's focused window, as a user at a
// remote screen would. Enough of the RFB protocol for that, nothing more.
class VncKeyboard
{
public:
    // Connects and completes the handshake; false when no VNC server answers on the port.
    bool connectTo(quint16 port);
    bool isConnected() const { return m_connected; }

    // Presses and releases the key with this X keysym (0xff0d is Return).
    bool typeKey(quint32 keysym);

    static constexpr quint32 kReturn = 0xff0d;

private:
    bool readExactly(char *data, qint64 size);
    bool sendKeyEvent(quint32 keysym, bool down);

    QTcpSocket m_socket;
    bool m_connected = false;
};
