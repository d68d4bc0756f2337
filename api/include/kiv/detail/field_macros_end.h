// Ends the macros of kiv/detail/field_macros.h, so that none outlives the header that used it. No include guard.

#undef KIV_READING
#undef KIV_VALUE
#undef KIV_CODE
#undef KIV_PATHS
#undef KIV_NUMBERED
