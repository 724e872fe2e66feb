#pragma once

#include <QString>
#include <QStringList>

// Which evdev nodes belong to keyboard-class devices, the ones that reading
// a foot pedal needs ("input monitoring"). The kernel's capability bitmap
// decides as udev's input_id does for ID_INPUT_KEY: any key code below the
// button range. Used when udev's database has no answer (no udevd running).
namespace inputclass {

// `keyBitmap` is the text of capabilities/key: hexadecimal words separated
// by blanks, most significant first.
bool hasKeyboardKeys(const QString& keyBitmap);
// The /dev/input/event* nodes of keyboard-class devices, in name order.
QStringList keyboardEventNodes(const QString& sysClassInput = QStringLiteral("/sys/class/input"),
                               const QString& devInput = QStringLiteral("/dev/input"));

} // namespace inputclass
