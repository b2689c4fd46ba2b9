# Read by cpack before it packages: every time it writes comes from the
# build's clock, and none depends on the time zone.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_BOOKLET_EPOCH})
set(ENV{TZ} UTC0)
