# Sources of src/base: what every floor above the platform uses; no widgets.
target_sources(parlane_base PRIVATE base/uLang.cpp base/uLangTexts.cpp)
target_sources(parlane_base PRIVATE base/uFileEntry.cpp base/uNameOrder.cpp base/uTheme.cpp)
target_sources(parlane_base PRIVATE base/uLatestRun.cpp)
