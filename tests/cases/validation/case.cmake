# Validation of the flow model against analytical answers, through the real tav2d: each case's
# inputs are written at test time by make_case, the run's output files are read back by
# check_case.py, which prints one line per quantity and appends it to validation.txt in the build
# tree. Cases run at one and four threads and must agree; a few (a wet/dry front, a mixed mesh,
# a steered run, a moving bed) also at eight, where each thread's part is smallest.
add_executable(make_case ${CMAKE_CURRENT_LIST_DIR}/make_case.cpp)
target_link_libraries(make_case PRIVATE tavlib)

# validation_case(<test> <generator case> <checker> <control file> [THREADS n...] [LEGS hours [EXACT]]
#                 [REFERENCE <generator case> <control file>] [SAME_BITS])
# SAME_BITS: the runs at the other thread counts must write the first one's files bit for bit.
function(validation_case name gen checker cards)
  cmake_parse_arguments(V "EXACT;SAME_BITS" "LEGS" "THREADS;REFERENCE" ${ARGN})
  set(ref_case "")
  set(ref_cards "")
  if(V_REFERENCE)
    list(GET V_REFERENCE 0 ref_case)
    list(GET V_REFERENCE 1 ref_cards)
    set(ref_cards ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${ref_cards})
  endif()
  if(NOT V_THREADS)
    set(V_THREADS 1 4)
  endif()
  string(REPLACE ";" "\\;" threads "${V_THREADS}")
  add_test(NAME validation_${name}
    COMMAND ${CMAKE_COMMAND}
      -DTAV_EXE=$<TARGET_FILE:tav2d>
      -DMAKE_CASE=$<TARGET_FILE:make_case>
      -DCASE=${gen}
      -DCASE_CHECK=${checker}
      -DCARDS=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${cards}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/validation/${name}
      -DPYTHON=/usr/bin/python3
      -DCHECKER=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_case.py
      -DSUMMARY=${CMAKE_BINARY_DIR}/validation.txt
      -DTHREADS=${threads}
      -DLEGS=${V_LEGS}
      -DEXACT=$<$<BOOL:${V_EXACT}>:--exact>
      -DSAME_BITS=$<$<BOOL:${V_SAME_BITS}>:--exact>
      -DREF_CASE=${ref_case}
      -DREF_CARDS=${ref_cards}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_validation.cmake)
  # The runs go one after the other, most of their time on one thread, and their threads wait
  # passively: two processors keep the machine full without starving the team of the
  # several-thread run. Long cases start first (CTest runs the costliest first), so that none
  # is left running alone at the end of the suite.
  set_tests_properties(validation_${name} PROPERTIES PROCESSORS 2 COST 100)
endfunction()

validation_case(lake_at_rest lake lake lake.tavcards LEGS 3 EXACT)
validation_case(lake_at_rest_cold lake lake_cold lake_cold.tavcards)
validation_case(seiche seiche seiche seiche.tavcards LEGS 1.5 EXACT)
validation_case(seiche_pond_off seiche seiche_pond_off seiche_pond_off.tavcards LEGS 1.5 EXACT)
validation_case(seiche_three_level seiche seiche3 seiche3.tavcards THREADS 1 LEGS 1.5 EXACT)
validation_case(lake_slosh lake_slosh lake_slosh lake_slosh.tavcards LEGS 0.5 EXACT)
validation_case(lake_slosh_pond_off lake_slosh lake_slosh_pond_off lake_slosh_pond_off.tavcards LEGS 0.5 EXACT)
validation_case(seiche_telescoping tel_seiche tel_seiche tel_seiche.tavcards)
validation_case(lake_at_rest_open lake lake_open lake_open.tavcards)
validation_case(lake_settles lake lake_settles lake_settles.tavcards)
validation_case(manning_channel channel channel channel.tavcards)
validation_case(tidal_channel tidal tidal tidal.tavcards)
validation_case(tidal_constituents tidal tidal_const tidal_const.tavcards)
validation_case(tidal_db_channel tidal_db tidal_db_channel tidal_db_channel.tavcards REFERENCE tidal tidal_const.tavcards)
validation_case(nested_channel nested_channel nested_channel nested_channel.tavcards
                REFERENCE nested_parent nested_parent.tavcards)
validation_case(nested_channel_vel nested_channel nested_channel_vel nested_channel_vel.tavcards
                REFERENCE nested_parent nested_parent.tavcards)
validation_case(basin_filled fill fill fill.tavcards)
validation_case(beach_wet_dry beach beach beach.tavcards)
# Wetting and drying under the default settings, resumed half way from the hot-start file bit for
# bit: the closed sloshing basin (its set-up switches ponding on), and a beach whose runnel the
# falling water leaves as a pond, without ponding (the pond is dried with its water held) and with.
validation_case(basin_wet_dry slosh slosh slosh.tavcards THREADS 1 4 8 LEGS 0.5 EXACT)
validation_case(runnel_beach runnel_beach runnel_beach runnel_beach.tavcards LEGS 4 EXACT
                REFERENCE runnel_beach runnel_beach_ponding.tavcards)
validation_case(runnel_beach_ponding runnel_beach runnel_beach_ponding runnel_beach_ponding.tavcards LEGS 4 EXACT)
validation_case(basin_wet_dry_three_level slosh slosh3 slosh3.tavcards)
validation_case(seiche_mesh mesh_seiche mesh_seiche mesh_seiche.tavcards)
validation_case(seiche_rough_mesh mesh_seiche_rough mesh_seiche_rough mesh_seiche_rough.tavcards)
validation_case(wind_setup wind_setup wind_setup wind_setup.tavcards)
validation_case(met_field met_field met_field met_field.tavcards)
# A pressure falling across a met-grid row: the cells just south of the row take their own
# pressure, not the one as far north of it.
validation_case(met_row met_row met_row met_row.tavcards)
# Real meshes under the default settings (skewness correction on): a lake at rest on jittered
# triangles and on quadrilaterals and triangles, and the seiche on jittered triangles against the
# Cartesian basin at the same step and scheme.
validation_case(lake_at_rest_triangles mesh_lake mesh_lake mesh_lake.tavcards)
validation_case(lake_at_rest_mixed_mesh mixed_lake mixed_lake mixed_lake.tavcards THREADS 1 4 8)
validation_case(seiche_skewed_mesh skew_seiche skew_seiche skew_seiche.tavcards REFERENCE seiche cart_seiche.tavcards)
# The same mesh with its nodes and elements numbered in another order must give the same answer
# node for node: the program computes in an order of its own.
validation_case(seiche_mesh_any_order skew_seiche_random mesh_any_order skew_seiche.tavcards
                REFERENCE skew_seiche skew_seiche.tavcards)
validation_case(culvert_basins culvert_basins culvert_basins culvert_basins.tavcards)
validation_case(met_stations met_stations met_stations met_stations.tavcards)
# A steered run: the wave model's set-up forcing on a plane beach, run every hour.
validation_case(steered_beach steered_beach steered_beach steered_beach.tavcards)
# A steered beach whose sea goes calm and comes back (Hm0 1 m, 0.01 m, nothing, 1 m): no forcing
# while calm, nothing that is not a number; and waves on a longshore current against linear
# wave-current theory.
validation_case(steered_calm steered_calm steered_calm steered_calm.tavcards)
validation_case(steered_current steered_current steered_current steered_current.tavcards THREADS 1 4 8)
# A whole coupled run, the shipped coupled_beach example with its inputs written afresh: oblique
# waves run every hour on the moving bed, their set-up and longshore current, the sand they carry.
validation_case(coupled_beach coupled_beach coupled_beach ../../../examples/coupled_beach/coupled_beach.tavcards)
# Wave datasets (run mode 4): the shipped longshore_forcing example, its inputs written afresh.
validation_case(longshore_forcing longshore longshore ../../../examples/longshore_forcing/longshore_forcing.tavcards)
# An open stretch of coast: cross-shore strings on both sides of a steered beach pass the longshore
# current of oblique waves as an endless coast would carry it, and make none under normal waves
# (against the same beach with closed sides).
validation_case(open_beach open_beach open_beach open_beach.tavcards)
validation_case(open_beach_fine open_beach_fine open_beach_fine open_beach_fine.tavcards
                REFERENCE open_beach_fine closed_beach_fine.tavcards)
# The same coast with a small dry islet beside the south string, beside the north one, and a
# groyne of inactive cells beside the south one: the string cells behind them carry no current
# along the shore and keep the interior's level, the same bits at one and four threads.
foreach(islet islet_beach islet_beach_north groyne_beach)
  validation_case(${islet} ${islet} islet_beach islet_beach.tavcards SAME_BITS)
endforeach()
# Sand in the Manning channel: clear water adapting to the capacity, the bed free in the last hour.
validation_case(sediment_channel channel sediment_channel sediment_channel.tavcards)
# Sand stirred by a seiche in a closed basin: what the water carries and the bed gives keep their sum.
validation_case(sediment_basin sediment_basin sediment_basin sediment_basin.tavcards THREADS 1 4 8)
validation_case(sediment_basin_deep sediment_basin_deep sediment_basin sediment_basin.tavcards)
# The sand channel over a graded bed of two classes: the eroding inflow end coarsens, the rest keeps its bed.
validation_case(sediment_graded channel sediment_graded sediment_graded.tavcards)
# The shipped sediment_channel example, its inputs written afresh: its inflow series and its global
# sediment budget.
validation_case(sediment_channel_budget channel_series sediment_budget ../../../examples/sediment_channel/sediment_channel.tavcards)
# The same channel with each of the other capacity formulas and the global sediment budget.
foreach(formula soulsby vanrijn watanabe wu)
  validation_case(sediment_channel_${formula} channel sediment_channel_${formula} sediment_channel_${formula}.tavcards)
endforeach()
# Salinity carried by the flow: a uniform field with inflow of the same salinity, the salt of a
# closed basin with a seiche, a still-water step diffusing with a constant eddy viscosity, and
# the salt brought in through a flux boundary.
validation_case(salt_uniform_channel salt_channel salt_channel salt_channel.tavcards)
validation_case(salt_seiche salt_seiche salt_seiche salt_seiche.tavcards)
validation_case(salt_diffusion salt_diffusion salt_diffusion salt_diffusion.tavcards)
validation_case(salt_fill salt_fill salt_fill salt_fill.tavcards)
# The salt of a closed basin kept over a thousand steps and more, with a seiche (resumed bit for
# bit from a hot start half way) and in still water.
validation_case(salt_seiche_long salt_seiche salt_kept salt_seiche_long.tavcards LEGS 1.5 EXACT)
validation_case(salt_still_long salt_diffusion salt_kept salt_still_long.tavcards)
# A tidal beach under the three-level time scheme, with salt and with sand, resumed half way from
# its hot-start file: every output of the resumed run is the whole run's bit for bit (the salinity,
# concentrations and load corrections of the level before travel with the file).
validation_case(salt_beach_three_level salt_beach salt_beach3 salt_beach3.tavcards THREADS 1 LEGS 1.5 EXACT)
validation_case(sediment_beach_three_level salt_beach sed_beach3 sed_beach3.tavcards THREADS 1 LEGS 1.5 EXACT)
# A sediment series beside an inflow boundary's cell string: the reported and realised rates.
validation_case(sediment_inflow sediment_inflow sediment_inflow sediment_inflow.tavcards)
# Sediment: a hump of sand migrating in a uniform current, against its twin without the hump.
validation_case(hump_channel hump_channel hump_channel hump_channel.tavcards REFERENCE flat_channel flat_channel.tavcards)
# Sediment: a cone of sand slumps to the angle of repose by avalanching alone, keeping its volume.
validation_case(avalanche_mound avalanche_mound avalanche_mound ../../../examples/avalanche_mound/avalanche_mound.tavcards)
# The quasi-3D mode evaluated but kept from the flow: the tidal channel's levels as without it,
# bit for bit; the Manning channel's logarithmic profile against the law of the wall.
validation_case(tidal_channel_q3d tidal tidal_q3d tidal_q3d.tavcards REFERENCE tidal tidal.tavcards)
validation_case(manning_channel_q3d channel channel_q3d channel_q3d.tavcards)
# Hydraulic structures in whole runs: a free weir across a channel holds the same steady state at
# every time step; method-1 weirs and gates bring two closed basins' levels together, both ways,
# without swinging and keeping the water, also where a gate's levels stand equal; rubble mounds
# and method-2 gates keep it with the water their cells store.
foreach(dt 2 5 10 20)
  validation_case(weir_channel_dt${dt} weir_channel weir_channel weir_channel_dt${dt}.tavcards)
endforeach()
foreach(dt 2 10)
  validation_case(structure_basins_dt${dt} structure_basins structure_basins structure_basins_dt${dt}.tavcards)
  validation_case(gate_basins_dt${dt} gate_basins gate_basins gate_basins_dt${dt}.tavcards)
endforeach()
validation_case(storage_basins storage_basins storage_basins storage_basins.tavcards)
# A shallow basin drained through a gate at its bed into a deep one: the gate's neighbour settles at
# the drying depth, no step halved, the water kept.
validation_case(drain_gate drain_basin drain_gate drain_gate.tavcards)
