tvx_fuzz(format_fuzz SOURCES format_fuzz.cpp DEPS tvx_format)
