#pragma once

class QApplication;
class QFont;

// Loads Qt's own Simplified Chinese texts, so the standard buttons and the file dialog speak
// Chinese. Returns false when the translations are not installed.
bool installChineseTranslations(QApplication &app);

// The list font: "微软雅黑" 9.75 pt where the system has it, otherwise a Chinese font the
// system has, so that Chinese never shows as boxes.
QFont chineseListFont();
