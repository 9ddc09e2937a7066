#pragma once
// What the application needs before its window opens: Qt's own texts in
// Japanese, and settings kept nowhere.

void prepareApplication();
