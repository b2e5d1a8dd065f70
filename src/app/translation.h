#pragma once

// Loads Qt's own Japanese texts (standard buttons, the open dialog, context menus) whatever the
// user's locale, since every text of the program is Japanese. Answers whether they were found.
bool InstallPlatformTranslation();
