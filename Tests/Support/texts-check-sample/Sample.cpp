// Texts scripts/check-texts must refuse; the test of the check runs it over this file.
const char* const texts[] = {
    "Open System Settings",
    "\u2318V to paste",
};
