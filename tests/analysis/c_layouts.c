/* Prints the size of each struct of the C interface and the offset of each
   of its fields, one "struct field offset" line each ("struct - size" for
   the size), as this compiler lays them out: the Python package's ctypes
   mirror is checked against them. */
#include "dravik3/dravik3_c.h"

#include <stddef.h>
#include <stdio.h>

/* #s turns the struct's name into text, so the printed name cannot drift from the type measured.
   The "-" stands where a field name would, which keeps every line at three words separated by
   spaces. The cast to unsigned long matches %lu and avoids %zu, which compilers older than C99
   need not know. */
#define SIZE(s) printf("%s - %lu\n", #s, (unsigned long)sizeof(s))
/* A field that is renamed or removed in the header stops the compilation here, but one that is
   added prints nothing until it gets its own line. offsetof does not accept bit-fields, so each
   field listed must be an ordinary member. */
#define FIELD(s, f) printf("%s %s %lu\n", #s, #f, (unsigned long)offsetof(s, f))

/* The numbers hold only for the compiler, target and packing options this program is built with.
   Pointers, for example, take 8 bytes on 64-bit targets and 4 on 32-bit ones, so it has to be
   built the same way as the library whose structs are being compared. */
int main(void)
{
    /* The size is needed besides the offsets because padding after the last field shows in no
       offset. A struct of an 8-byte double followed by a 4-byte int ends its data at byte 12 but
       usually has size 16, and in an array the next element starts at 16. */
    SIZE(dravik3_parameter_info);
    FIELD(dravik3_parameter_info, name);
    FIELD(dravik3_parameter_info, symbol);
    FIELD(dravik3_parameter_info, meaning);
    FIELD(dravik3_parameter_info, scaling);
    FIELD(dravik3_parameter_info, positive);

    SIZE(dravik3_model_info);
    FIELD(dravik3_model_info, name);
    FIELD(dravik3_model_info, title);
    FIELD(dravik3_model_info, short_title);
    FIELD(dravik3_model_info, paper);
    FIELD(dravik3_model_info, log_time);
    FIELD(dravik3_model_info, has_location);
    FIELD(dravik3_model_info, estimated);
    FIELD(dravik3_model_info, rank_regression);
    FIELD(dravik3_model_info, in_all);
    FIELD(dravik3_model_info, n_parameters);
    /* For a field that is an array, only the start is printed. Its extent shows indirectly,
       through the offset of the field that follows it or, for the last field, through the struct's
       size. */
    FIELD(dravik3_model_info, parameters);

    SIZE(dravik3_distribution_info);
    FIELD(dravik3_distribution_info, name);
    FIELD(dravik3_distribution_info, n_parameters);
    FIELD(dravik3_distribution_info, parameter_names);
    FIELD(dravik3_distribution_info, parameter_positive);
    FIELD(dravik3_distribution_info, has_mean);

    /* The caller provides this struct and the library writes into it, so a mirror smaller than the
       real size would let the library write past its end. The message has a fixed limit,
       DRAVIK3_MESSAGE_SIZE, and a change to that limit has to reach the mirror as well. */
    SIZE(dravik3_status);
    FIELD(dravik3_status, code);
    FIELD(dravik3_status, reason);
    FIELD(dravik3_status, message);

    SIZE(dravik3_line_fit);
    /* The C interface test reads entries 0 and 1 of this field, the two fitted parameters; one
       offset serves for both, since array elements follow each other without gaps. */
    FIELD(dravik3_line_fit, parameters);
    FIELD(dravik3_line_fit, r);
    FIELD(dravik3_line_fit, failures);

    SIZE(dravik3_duane_fit);
    FIELD(dravik3_duane_fit, mtbf_at_unit_time);
    FIELD(dravik3_duane_fit, slope);
    FIELD(dravik3_duane_fit, lambda);
    FIELD(dravik3_duane_fit, beta);

    /* The lines need not follow the order of declaration, because each offset is computed on its
       own. Keeping the header's order still makes a forgotten field easier to spot when the two
       are read side by side. */
    SIZE(dravik3_fit_options);
    FIELD(dravik3_fit_options, method);
    FIELD(dravik3_fit_options, regression);
    FIELD(dravik3_fit_options, with_bounds);
    FIELD(dravik3_fit_options, bound_type);
    FIELD(dravik3_fit_options, level);
    FIELD(dravik3_fit_options, sides);
    FIELD(dravik3_fit_options, n_b_lives);
    FIELD(dravik3_fit_options, b_percent);

    /* A name and a value are the two fields the C interface test reads in each entry of a fit
       result's parameters. An error in the size of an entry would leave entry 0 readable and
       misplace every later one. */
    SIZE(dravik3_estimate);
    FIELD(dravik3_estimate, name);
    FIELD(dravik3_estimate, value);
    FIELD(dravik3_estimate, has_bounds);
    FIELD(dravik3_estimate, lower);
    FIELD(dravik3_estimate, upper);

    /* This struct travels in both directions: dravik3_fit_times fills it and dravik3_fit_evaluate
       reads it back. A mirror therefore has to preserve the fields it does not use itself, or the
       evaluation would start from altered contents. */
    SIZE(dravik3_fit_result);
    FIELD(dravik3_fit_result, model);
    FIELD(dravik3_fit_result, method);
    /* The count decides how many entries of parameters are valid. dravik3_fit_evaluate refuses a
       Weibull result whose count is reduced to 1, so a misplaced count would make good results
       fail. */
    FIELD(dravik3_fit_result, n_parameters);
    FIELD(dravik3_fit_result, parameters);
    FIELD(dravik3_fit_result, n_b_lives);
    FIELD(dravik3_fit_result, b_lives);
    FIELD(dravik3_fit_result, level);
    FIELD(dravik3_fit_result, bound_type);
    FIELD(dravik3_fit_result, sides);
    FIELD(dravik3_fit_result, r);
    FIELD(dravik3_fit_result, loglik);
    FIELD(dravik3_fit_result, aicc);
    FIELD(dravik3_fit_result, bic);
    FIELD(dravik3_fit_result, anderson_darling);
    FIELD(dravik3_fit_result, has_anderson_darling);
    FIELD(dravik3_fit_result, note);
    FIELD(dravik3_fit_result, units);
    FIELD(dravik3_fit_result, data_fingerprint);
    FIELD(dravik3_fit_result, has_covariance);
    FIELD(dravik3_fit_result, n_free);
    FIELD(dravik3_fit_result, time_exponent);
    FIELD(dravik3_fit_result, theta);
    FIELD(dravik3_fit_result, covariance);

    /* A field that is itself a struct gets a single line here, for its start. Positions inside it
       come from that struct's own block and are added: a member at offset 8 of a struct placed at
       16 lies at byte 24. */
    SIZE(dravik3_ranked);
    FIELD(dravik3_ranked, model);
    FIELD(dravik3_ranked, usable);
    FIELD(dravik3_ranked, fit);
    FIELD(dravik3_ranked, problem);
    FIELD(dravik3_ranked, reason);

    SIZE(dravik3_mode_fit);
    FIELD(dravik3_mode_fit, mode);
    FIELD(dravik3_mode_fit, failures);
    FIELD(dravik3_mode_fit, fit);

    SIZE(dravik3_competing_result);
    FIELD(dravik3_competing_result, method);
    FIELD(dravik3_competing_result, n_modes);
    FIELD(dravik3_competing_result, n_b_lives);
    FIELD(dravik3_competing_result, b_lives);
    FIELD(dravik3_competing_result, has_bounds);
    FIELD(dravik3_competing_result, level);
    FIELD(dravik3_competing_result, sides);
    FIELD(dravik3_competing_result, loglik);
    FIELD(dravik3_competing_result, estimated);
    FIELD(dravik3_competing_result, units);

    /* An options struct with a wrong offset need not crash: the library would simply read one
       setting in place of another. Comparing offsets catches that where a trial call might not. */
    SIZE(dravik3_growth_options);
    FIELD(dravik3_growth_options, time_terminated);
    FIELD(dravik3_growth_options, end);
    FIELD(dravik3_growth_options, level);
    FIELD(dravik3_growth_options, significance);
    FIELD(dravik3_growth_options, has_at);
    FIELD(dravik3_growth_options, at);

    SIZE(dravik3_growth_at);
    FIELD(dravik3_growth_at, time);
    FIELD(dravik3_growth_at, cumulative_mtbf);
    FIELD(dravik3_growth_at, instantaneous_mtbf);
    FIELD(dravik3_growth_at, intensity);
    FIELD(dravik3_growth_at, expected_failures);

    SIZE(dravik3_bound);
    FIELD(dravik3_bound, lower);
    FIELD(dravik3_bound, upper);
    FIELD(dravik3_bound, method);

    /* Several fields here are plain numbers with similar roles. Exchanging two of the same type
       leaves the size unchanged, so only the offset lines reveal it. */
    SIZE(dravik3_trend_test);
    FIELD(dravik3_trend_test, name);
    FIELD(dravik3_trend_test, statistic);
    FIELD(dravik3_trend_test, distribution);
    FIELD(dravik3_trend_test, degrees_of_freedom);
    FIELD(dravik3_trend_test, p_value);
    FIELD(dravik3_trend_test, significance);
    FIELD(dravik3_trend_test, acceptance_lower);
    FIELD(dravik3_trend_test, acceptance_upper);
    FIELD(dravik3_trend_test, verdict);

    SIZE(dravik3_crow_amsaa_fit);
    FIELD(dravik3_crow_amsaa_fit, time_terminated);
    FIELD(dravik3_crow_amsaa_fit, failures);
    FIELD(dravik3_crow_amsaa_fit, end);
    FIELD(dravik3_crow_amsaa_fit, beta);
    FIELD(dravik3_crow_amsaa_fit, beta_unbiased);
    FIELD(dravik3_crow_amsaa_fit, lambda);
    FIELD(dravik3_crow_amsaa_fit, log_likelihood);
    FIELD(dravik3_crow_amsaa_fit, at_end);
    FIELD(dravik3_crow_amsaa_fit, has_at);
    FIELD(dravik3_crow_amsaa_fit, at);
    FIELD(dravik3_crow_amsaa_fit, level);
    FIELD(dravik3_crow_amsaa_fit, beta_bounds);
    FIELD(dravik3_crow_amsaa_fit, lambda_bounds);
    FIELD(dravik3_crow_amsaa_fit, instantaneous_mtbf_bounds);
    FIELD(dravik3_crow_amsaa_fit, cvm_m);
    FIELD(dravik3_crow_amsaa_fit, cvm_statistic);
    FIELD(dravik3_crow_amsaa_fit, cvm_significance);
    FIELD(dravik3_crow_amsaa_fit, cvm_critical_value);
    FIELD(dravik3_crow_amsaa_fit, cvm_passed);
    FIELD(dravik3_crow_amsaa_fit, laplace);
    FIELD(dravik3_crow_amsaa_fit, mil_hdbk_189);

    /* Many field names repeat those of dravik3_crow_amsaa_fit, such as beta, end and at_end, but
       their offsets are separate. A reader of the output must look up struct and field together,
       never the field alone. */
    SIZE(dravik3_grouped_growth_fit);
    FIELD(dravik3_grouped_growth_fit, failures);
    FIELD(dravik3_grouped_growth_fit, end);
    FIELD(dravik3_grouped_growth_fit, beta);
    FIELD(dravik3_grouped_growth_fit, lambda);
    FIELD(dravik3_grouped_growth_fit, log_likelihood);
    FIELD(dravik3_grouped_growth_fit, at_end);
    FIELD(dravik3_grouped_growth_fit, has_at);
    FIELD(dravik3_grouped_growth_fit, at);
    FIELD(dravik3_grouped_growth_fit, chi_square);
    FIELD(dravik3_grouped_growth_fit, degrees_of_freedom);
    FIELD(dravik3_grouped_growth_fit, p_value);
    FIELD(dravik3_grouped_growth_fit, significance);
    FIELD(dravik3_grouped_growth_fit, critical_value);
    FIELD(dravik3_grouped_growth_fit, passed);

    /* Padding can also fall between fields. If a 4-byte flag is followed by an 8-byte double, the
       double sits at offset 8 where doubles are aligned to 8 bytes, and at 4 where they are
       aligned to 4, as in structs on 32-bit x86 Linux. */
    SIZE(dravik3_lr_test);
    FIELD(dravik3_lr_test, available);
    FIELD(dravik3_lr_test, statistic);
    FIELD(dravik3_lr_test, df);
    FIELD(dravik3_lr_test, p_value);

    SIZE(dravik3_alt_result);
    FIELD(dravik3_alt_result, relationship);
    FIELD(dravik3_alt_result, distribution);
    FIELD(dravik3_alt_result, n_stresses);
    FIELD(dravik3_alt_result, transforms);
    FIELD(dravik3_alt_result, n_parameters);
    FIELD(dravik3_alt_result, parameters);
    FIELD(dravik3_alt_result, has_bounds);
    FIELD(dravik3_alt_result, level);
    FIELD(dravik3_alt_result, sides);
    FIELD(dravik3_alt_result, loglik);
    FIELD(dravik3_alt_result, aicc);
    FIELD(dravik3_alt_result, bic);
    FIELD(dravik3_alt_result, estimated);
    FIELD(dravik3_alt_result, units);
    FIELD(dravik3_alt_result, failures);
    FIELD(dravik3_alt_result, n_levels);
    FIELD(dravik3_alt_result, common_shape_loglik);
    FIELD(dravik3_alt_result, common_shape_test);
    FIELD(dravik3_alt_result, relationship_test);
    FIELD(dravik3_alt_result, n_coordinates);
    FIELD(dravik3_alt_result, has_spread);
    FIELD(dravik3_alt_result, centre);
    FIELD(dravik3_alt_result, spread);
    FIELD(dravik3_alt_result, coordinates);
    FIELD(dravik3_alt_result, covariance);

    /* Most of the event figures have a counterpart with the prefix cost_, so both sets need
       checking: a mix-up between mcf and cost_mcf would still yield plausible numbers. */
    SIZE(dravik3_mcf_step);
    FIELD(dravik3_mcf_step, age);
    FIELD(dravik3_mcf_step, events);
    FIELD(dravik3_mcf_step, at_risk);
    FIELD(dravik3_mcf_step, mcf);
    FIELD(dravik3_mcf_step, naive_variance);
    FIELD(dravik3_mcf_step, robust_variance);
    FIELD(dravik3_mcf_step, se);
    FIELD(dravik3_mcf_step, lower);
    FIELD(dravik3_mcf_step, upper);
    FIELD(dravik3_mcf_step, rate);
    FIELD(dravik3_mcf_step, cost);
    FIELD(dravik3_mcf_step, cost_mcf);
    FIELD(dravik3_mcf_step, cost_naive_variance);
    FIELD(dravik3_mcf_step, cost_robust_variance);
    FIELD(dravik3_mcf_step, cost_se);
    FIELD(dravik3_mcf_step, cost_lower);
    FIELD(dravik3_mcf_step, cost_upper);
    SIZE(dravik3_key_column);
    FIELD(dravik3_key_column, name);
    FIELD(dravik3_key_column, levels);
    FIELD(dravik3_key_column, n_levels);
    FIELD(dravik3_key_column, codes);
    /* The four names also occur in dravik3_ranked, which has a model field besides, so neither
       layout can stand in for the other. */
    SIZE(dravik3_group_growth);
    FIELD(dravik3_group_growth, usable);
    FIELD(dravik3_group_growth, fit);
    FIELD(dravik3_group_growth, problem);
    FIELD(dravik3_group_growth, reason);
    SIZE(dravik3_plan_input);
    FIELD(dravik3_plan_input, reliability);
    FIELD(dravik3_plan_input, confidence);
    FIELD(dravik3_plan_input, units);
    FIELD(dravik3_plan_input, failures);
    FIELD(dravik3_plan_input, time);
    FIELD(dravik3_plan_input, required_time);
    FIELD(dravik3_plan_input, shape);
    FIELD(dravik3_plan_input, mtbf);
    FIELD(dravik3_plan_input, failure_truncated);

    /* Every field of dravik3_plan_input appears here again under the same name, together with
       solved, exact and achieved_confidence. The offsets have to be taken separately, since the
       additional fields can shift the shared ones. */
    SIZE(dravik3_test_plan);
    FIELD(dravik3_test_plan, solved);
    FIELD(dravik3_test_plan, reliability);
    FIELD(dravik3_test_plan, confidence);
    FIELD(dravik3_test_plan, units);
    FIELD(dravik3_test_plan, failures);
    FIELD(dravik3_test_plan, time);
    FIELD(dravik3_test_plan, required_time);
    FIELD(dravik3_test_plan, shape);
    FIELD(dravik3_test_plan, mtbf);
    FIELD(dravik3_test_plan, failure_truncated);
    FIELD(dravik3_test_plan, exact);
    FIELD(dravik3_test_plan, achieved_confidence);
    SIZE(dravik3_age_replacement);
    FIELD(dravik3_age_replacement, interval);
    FIELD(dravik3_age_replacement, cost_rate);
    FIELD(dravik3_age_replacement, run_to_failure);
    FIELD(dravik3_age_replacement, mean_life);
    FIELD(dravik3_age_replacement, reliability);
    FIELD(dravik3_age_replacement, mean_cycle);
    FIELD(dravik3_age_replacement, saving);

    SIZE(dravik3_overhaul_interval);
    FIELD(dravik3_overhaul_interval, interval);
    FIELD(dravik3_overhaul_interval, cost_rate);
    FIELD(dravik3_overhaul_interval, expected_repairs);

    /* The central figure is called estimate here but value in dravik3_estimate; the two structs
       are not interchangeable although both carry a name and a lower and upper limit. */
    SIZE(dravik3_nhpp_parameter);
    FIELD(dravik3_nhpp_parameter, name);
    FIELD(dravik3_nhpp_parameter, estimate);
    FIELD(dravik3_nhpp_parameter, se);
    FIELD(dravik3_nhpp_parameter, lower);
    FIELD(dravik3_nhpp_parameter, upper);

    SIZE(dravik3_nhpp_fit);
    FIELD(dravik3_nhpp_fit, model);
    FIELD(dravik3_nhpp_fit, closed_form);
    FIELD(dravik3_nhpp_fit, systems);
    FIELD(dravik3_nhpp_fit, systems_with_events);
    FIELD(dravik3_nhpp_fit, events);
    FIELD(dravik3_nhpp_fit, level);
    FIELD(dravik3_nhpp_fit, first);
    FIELD(dravik3_nhpp_fit, second);
    FIELD(dravik3_nhpp_fit, covariance);
    FIELD(dravik3_nhpp_fit, log_likelihood);
    FIELD(dravik3_nhpp_fit, earliest_start);
    FIELD(dravik3_nhpp_fit, latest_end);

    /* A struct added to the interface needs a block of its own like this one, the size and then
       each field; nothing here finds new structs by itself. */
    SIZE(dravik3_nhpp_mcf_point);
    FIELD(dravik3_nhpp_mcf_point, age);
    FIELD(dravik3_nhpp_mcf_point, mcf);
    FIELD(dravik3_nhpp_mcf_point, se);
    FIELD(dravik3_nhpp_mcf_point, lower);
    FIELD(dravik3_nhpp_mcf_point, upper);
    FIELD(dravik3_nhpp_mcf_point, intensity);
    /* Written out because before C99 reaching the end of main without a return left the exit
       status undefined, and whoever runs the program could take that for a failure. */
    return 0;
}
