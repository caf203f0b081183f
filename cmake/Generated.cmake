# Generated code of the core library.
#
# The table code of the local database (row types, value-set types and table descriptions) is
# written from one declaration per table (src/database/generator/table_declarations.h) by a small
# generator program that the build compiles and runs. Its output goes to
# ${CMAKE_BINARY_DIR}/generated/database/ and is never committed.

set(QUENVAR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUENVAR_TABLES_OUTPUT
  ${QUENVAR_GENERATED_DIR}/database/tables.h
  ${QUENVAR_GENERATED_DIR}/database/tables.cpp)

add_executable(quenvar_table_generator
  ${CMAKE_SOURCE_DIR}/src/database/generator/table_generator.cpp)
target_include_directories(quenvar_table_generator PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quenvar_table_generator PRIVATE QUENVAR_TABLE_GENERATOR=1)
set_target_properties(quenvar_table_generator PROPERTIES AUTOMOC OFF)

add_custom_command(
  OUTPUT ${QUENVAR_TABLES_OUTPUT}
  COMMAND quenvar_table_generator ${QUENVAR_GENERATED_DIR}
  DEPENDS quenvar_table_generator
  COMMENT "Generating the table code of the local database"
  VERBATIM)
add_custom_target(quenvar_generated_tables DEPENDS ${QUENVAR_TABLES_OUTPUT})

set_source_files_properties(${QUENVAR_TABLES_OUTPUT} PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON)
target_sources(quenvar_core PRIVATE ${QUENVAR_TABLES_OUTPUT})
add_dependencies(quenvar_core quenvar_generated_tables)
