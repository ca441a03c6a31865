// Every kind record of the entity model.
#pragma once

#include "internal/entities/application.hpp"
#include "internal/entities/artefact_version.hpp"
#include "internal/entities/delta.hpp"
#include "internal/entities/deployment.hpp"
#include "internal/entities/entity.hpp"
#include "internal/entities/resources.hpp"
#include "internal/entities/score_deploy_config.hpp"
#include "internal/entities/value.hpp"
