/* A C host of the analysis library: a Weibull rank-regression line of ten
   units, two of them suspended, the likelihood fit of the same units with
   its bounds, and one refused call with its message. */
#include <dravik3/dravik3_c.h>

#include <stdio.h>

int main(void)
{
    double sample[] = {16, 34, -45, 53, 75, 93, -110, 120, 150, 191};
    double times[] = {16, 34, 45, 53, 75, 93, 110, 120, 150, 191};
    unsigned char failed[] = {1, 1, 0, 1, 1, 1, 0, 1, 1, 1};
    double p = 0.1, b10 = 0, q[2];
    dravik3_line_fit line;
    dravik3_fit_options options;
    dravik3_fit_result fit;
    dravik3_status status;

    printf("analysis library %s\n", dravik3_version());
    if (dravik3_rank_regression("weibull", 1, sample, 10, &line, &status) != DRAVIK3_OK) {
        printf("fit refused: %s\n", status.message);
        return 1;
    }
    q[0] = line.parameters[1]; /* shape */
    q[1] = line.parameters[0]; /* scale */
    if (dravik3_distribution("weibull", "quantile", q, 2, &p, 1, &b10, &status) != DRAVIK3_OK) {
        printf("quantile refused: %s\n", status.message);
        return 1;
    }
    printf("scale %.6g shape %.6g r %.6g B10 %.6g\n", line.parameters[0], line.parameters[1], line.r, b10);

    dravik3_fit_options_default(&options);
    options.method = DRAVIK3_METHOD_LIKELIHOOD;
    if (dravik3_fit_times("weibull", times, failed, NULL, 10, &options, &fit, &status) != DRAVIK3_OK) {
        printf("likelihood fit refused: %s\n", status.message);
        return 1;
    }
    printf("likelihood: %s %.6g [%.6g, %.6g], %s %.6g [%.6g, %.6g]\n", fit.parameters[0].name,
           fit.parameters[0].value, fit.parameters[0].lower, fit.parameters[0].upper, fit.parameters[1].name,
           fit.parameters[1].value, fit.parameters[1].lower, fit.parameters[1].upper);

    q[1] = -1;
    if (dravik3_distribution("weibull", "cdf", q, 2, &p, 1, &b10, &status) == DRAVIK3_OK) {
        printf("a negative scale was accepted\n");
        return 1;
    }
    printf("refused as expected (%s): %s\n", dravik3_status_name(status.code), status.message);
    return 0;
}
