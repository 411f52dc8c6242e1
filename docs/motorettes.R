# Writes motorettes-170C.csv and motorettes-190C.csv, the two samples of the
# README's comparison plot: the hours to failure (F) or to the end of the
# test (S) of the motorettes tested at 170 and 190 degrees C in the
# accelerated life test of Nelson and Hahn (1972, Technometrics 14, 247-276),
# as MASS's data set `motors` gives them (Kalbfleisch and Prentice, 1980).
# Run from this folder: Rscript motorettes.R   (Debian: r-base-core r-cran-mass)
library(MASS)
for (celsius in c(170, 190)) {
    d <- motors[motors$temp == celsius, ]
    file <- sprintf("motorettes-%dC.csv", celsius)
    con <- file(file, "w")
    writeLines(c(sprintf("# Motorettes at %d C: hours to failure (F) or to the end of the test (S).", celsius),
                 "# Nelson and Hahn (1972), Technometrics 14, 247-276; R package MASS, data set motors.",
                 "hours,state"), con)
    writeLines(sprintf("%d,%s", as.integer(d$time), ifelse(d$cens == 1, "F", "S")), con)
    close(con)
}
