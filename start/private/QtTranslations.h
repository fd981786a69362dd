#pragma once

// Loads Qt's own German texts (context menus, standard buttons) whatever the user's language:
// every text of the program is German, and Qt's would otherwise follow the locale. Without the
// translation file Qt keeps its English texts.
void loadQtGermanTranslations();
